/*
 * Hands the command line to lumivox::run and returns its exit code.
 */
#include "desktop/app/startup.h"

int main(int argc, char** argv)
{
    return lumivox::run(argc, argv);
}
