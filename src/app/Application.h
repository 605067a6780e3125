#pragma once

namespace usws {

class CaseFormModule;
class CasesModule;
class ReportPrintModule;
struct QueueCaseSeam;

// The whole process: start, message loop, orderly end. Returns the exit code.
int runWorkstation(int argc, char *argv[]);

// What the queue window needs of the case: the case form saves the open case
// before an arrival and opens the arrived one, the print module tells whether
// the report page is showing, and the form gives the reporting doctor.
QueueCaseSeam queueCaseSeam(CaseFormModule &form, CasesModule &cases, ReportPrintModule &print);

} // namespace usws
