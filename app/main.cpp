#include "app/StartUp.h"

int main(int argc, char* argv[])
{
    return RunKestraFin(argc, argv);
}
