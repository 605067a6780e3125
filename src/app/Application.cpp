#include "Application.h"

#include <QApplication>

namespace usws {

int runWorkstation(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return 0;
}

} // namespace usws
