/*
 * Hands the command line to runWorkstation and returns its result as the exit code.
 */
#include "app/Application.h"

int main(int argc, char *argv[])
{
    return usws::runWorkstation(argc, argv);
}
