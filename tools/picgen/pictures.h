// The pictures the program carries, drawn in palette indices of the shared table.
#ifndef WEVO_TOOLS_PICGEN_PICTURES_H_
#define WEVO_TOOLS_PICGEN_PICTURES_H_

#include <vector>

#include "dib_writer.h"
#include "image.h"

namespace wevo::picgen {

// 320 x 320: sky with soft clouds, indices 22..85 and 255 only.
Image8 DrawSky();

// 164 x 164: the dark-red lattice, bars of index 1 and 16 x 16 holes of the key index.
Image8 DrawLattice();

// 450 x 50 strips of nine 50 x 50 frames on the key index.
Image8 DrawPurpleButterfly();  // IDB_SPRITE1
Image8 DrawBlackButterfly();   // IDB_SPRITE2

// The two images of the program's icon: 32 x 32 and 16 x 16, 16 colours.
std::vector<IconImage> DrawIcon();
// The icon at size x size for the desktop's icon themes: the 16 x 16 image at 16, the
// butterfly drawn to span 30/32 of the size otherwise (17 to 256).
IconImage DrawIconAt(int size);

// An 8 x 8 ordered-dither threshold in 0..63 for pixel (x, y).
int Bayer8(int x, int y);

}  // namespace wevo::picgen

#endif  // WEVO_TOOLS_PICGEN_PICTURES_H_
