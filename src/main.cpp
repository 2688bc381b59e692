/*
 * Hands the command line to tarnwick::entry and returns its result as the exit status.
 */
#include "src/entry.h"

int main(int argc, char** argv) { return tarnwick::entry(argc, argv); }
