/*
 * Entry point: passes the arguments to RunHushpane and returns its exit code.
 */
#include "waitscreen/WaitScreen.h"

int main(int argc, char* argv[])
{
    return RunHushpane(argc, argv);
}
