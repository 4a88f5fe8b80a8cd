// The executable of the desktop program.
#include "run.hpp"

int main(int argc, char** argv) { return quvo::program_entry(argc, argv); }
