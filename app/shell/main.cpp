// Entry point of the desktop program.
#include "LumasetProgram.h"

int main(int argc, char *argv[])
{
    return LumasetProgram::run(argc, argv);
}
