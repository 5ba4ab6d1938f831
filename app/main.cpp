#include "app/cli.h"

int main(int argc, char** argv) { return skybounce::RunApp(argc, argv); }
