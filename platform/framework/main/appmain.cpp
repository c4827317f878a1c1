// The process entry of a program built on the class library: it runs the program's static
// application object.
#include "entry/entry.h"

int main(int argc, char** argv) { return wevo::entry::Main(argc, argv); }
