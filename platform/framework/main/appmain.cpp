// The process entry of a program built on the class library: it runs the program's static
// application object.
#include "framework/run.h"

int main(int argc, char** argv) { return wevo::framework::AfxWinMain(argc, argv); }
