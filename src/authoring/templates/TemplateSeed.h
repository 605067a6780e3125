#pragma once

#include "cases/Database.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace usws {

// Fills a template database with the demonstration templates of a JSON file:
// the tree of `常见病变` ("templates", nested by "children"), the exam parts of
// `脏器列表1` ("parts", each naming its normal template by caption) and the
// clinical diagnoses ("临床诊断"). Texts are stored as RTF, as the template
// editor stores them, unless a node says "plain": true. Nodes and parts that
// exist already are left alone, so applying it twice changes nothing.
class TemplateSeed
{
public:
    static Status applyFile(Database &db, const QString &jsonPath);
    static Status apply(Database &db, const QByteArray &json);
};

} // namespace usws
