// Resource identifiers of Wevo, shared by the resource script and the program.
#pragma once

#define IDR_MAINFRAME                   128
#define IDB_BACKGROUND                  129
#define IDB_SPRITE2                     130
#define IDB_SPRITE1                     131
#define IDB_SPRITE3                     132
#define ID_GO_FREEMOVE                  32771
#define ID_GO_AGAINSTMOVE               32772
