// Text drawn in the eight orientations: the text is rendered into a 1-bit
// image, flipped, mirrored and rotated, and stippled onto the frame.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <X11/Xutil.h>

#include "icinternal.h"

namespace {

// Draws text turned or mirrored by working on its pixels: the server draws it into a one-plane
// pixmap, the bits are read back, moved about in memory and sent to a second pixmap that serves as
// the stipple of a filled rectangle. The helpers share one layout, set by bitmap_image: whole
// bytes per row, with the leftmost pixel in the highest bit. Both sizes are therefore rounded up
// to multiples of 8 (9 becomes 16), because a rotation turns the height into a row width.
int round8(int n) { return (n + 7) / 8 * 8; }

// A cleared 1-bit image of 8-bit units, most significant bit first.
XImage *bitmap_image(Display *display, int width, int height) {
  // The width must be a multiple of 8, or the last pixels of a row would have no byte.
  int bytes = width / 8;
  // The image owns this memory, and XDestroyImage frees it together with the structure.
  auto *data = static_cast<char *>(calloc(static_cast<size_t>(bytes) * height, 1));
  XImage *image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 1, XYBitmap, 0, data,
                               width, height, 8, bytes);
  image->byte_order = MSBFirst;
  image->bitmap_bit_order = MSBFirst;
  image->bitmap_unit = 8;
  // The access routines depend on the bit and byte order, so they are chosen again after the
  // fields have changed.
  XInitImage(image);
  return image;
}

// Column 10 is in byte 1 under the mask 0x20.
bool bit(const XImage *image, int row, int column) {
  return image->data[row * image->bytes_per_line + column / 8] & (0x80 >> (column % 8));
}

void set_bit(XImage *image, int row, int column) {
  image->data[row * image->bytes_per_line + column / 8] |= static_cast<char>(0x80 >> (column % 8));
}

}  // namespace

// Bit i moves to bit 7 - i, so 0x06 becomes 0x60.
unsigned char ICbyte_reverse(unsigned char byte) {
  unsigned char reversed = 0;
  for (int i = 0; i < 8; i++)
    if (byte & (1 << i)) reversed |= static_cast<unsigned char>(0x80 >> i);
  return reversed;
}

// The two ranges may overlap. A negative length must stop here, since it would turn into a huge
// unsigned size.
void block_copy(const char *source, char *destination, long length) {
  if (source == destination || length <= 0) return;
  memmove(destination, source, static_cast<size_t>(length));
}

// Works in place. A flag of 1 swaps rows; any other value mirrors each row by swapping its bytes
// end for end and reversing the bits in each.
void ICbitmap_flip(XImage *image, int flag) {
  int line = image->bytes_per_line;
  if (flag == 1) {
    for (int i = 0, j = image->height - 1; i < j; i++, j--)
      for (int k = 0; k < line; k++) std::swap(image->data[i * line + k], image->data[j * line + k]);
    return;
  }
  for (int row = 0; row < image->height; row++) {
    auto *bytes = reinterpret_cast<unsigned char *>(image->data + row * line);
    // The test includes i == j because the middle byte of an odd row still needs its bits
    // reversed: A B C becomes C B A, each reversed.
    for (int i = 0, j = line - 1; i <= j; i++, j--) {
      unsigned char a = ICbyte_reverse(bytes[i]), b = ICbyte_reverse(bytes[j]);
      bytes[i] = b;
      bytes[j] = a;
    }
  }
}

XImage *ICbitmap_rotate(XImage *source) {
  // A source of width w and height h gives one of width h and height w.
  XImage *rotated = bitmap_image(ICgraphicsState_get()->display, source->height, source->width);
  // The top right pixel lands at the top left. With a width of 16, row 0 column 15 goes to row 0
  // column 0.
  for (int i = 0; i < source->height; i++)
    for (int j = 0; j < source->width; j++)
      if (bit(source, i, j)) set_bit(rotated, source->width - 1 - j, i);
  return rotated;
}

void ICdrawRotString(int x, int y, int orientation, GC gc, const char *text) {
  ICgraphicsState *s = ICgraphicsState_get();
  Display *display = s->display;
  int length = static_cast<int>(strlen(text));
  if (orientation == 0 || !s->font) {
    XDrawImageString(display, s->frame, gc, x, y, text, length);
    return;
  }
  int ascent = s->font->max_bounds.ascent;
  int width = round8(XTextWidth(s->font, text, length));
  int height = round8(ascent + s->font->max_bounds.descent);
  // The server refuses a pixmap of zero width, so empty text stops here.
  if (width == 0) return;

  // Render the text into a cleared 1-bit pixmap and read it back.
  Pixmap text_map = XCreatePixmap(display, s->drawing_window, width, height, 1);
  XGCValues values;
  values.foreground = 0;
  values.background = 0;
  values.font = s->font_id;
  GC bitmap_gc = XCreateGC(display, text_map, GCForeground | GCBackground | GCFont, &values);
  // A new pixmap has undefined contents, hence the fill with 0 before the foreground becomes 1.
  XFillRectangle(display, text_map, bitmap_gc, 0, 0, width, height);
  XSetForeground(display, bitmap_gc, 1);
  XDrawString(display, text_map, bitmap_gc, 0, ascent, text, length);
  XImage *read = XGetImage(display, text_map, 0, 0, width, height, 1, XYPixmap);
  // The image read back has the server's own layout, while the flips work on raw bytes, so the
  // pixels are copied one by one.
  XImage *image = bitmap_image(display, width, height);
  for (int row = 0; row < height; row++)
    for (int column = 0; column < width; column++)
      if (XGetPixel(read, column, row)) set_bit(image, row, column);
  XDestroyImage(read);

  // Per orientation: 1 flip top to bottom, 2 mirror, 3 both; from 4 on the
  // image is then rotated 90 degrees counter-clockwise.
  static const int kinds[8] = {0, 1, 2, 3, 1, 2, 0, 3};
  // Orientation 5 gives 2: mirrored here, then rotated below.
  int kind = kinds[orientation & 7];
  if (kind & 1) ICbitmap_flip(image, 1);
  if (kind & 2) ICbitmap_flip(image, 0);
  if (orientation >= 4) {
    XImage *rotated = ICbitmap_rotate(image);
    XDestroyImage(image);
    image = rotated;
  }
  // After a rotation the image is as high as the text was wide, so its lower edge lies at y: with
  // y 200 and width 64 the top is 136.
  int left = orientation >= 4 ? std::max(0, x - ascent) : x;
  int top = orientation >= 4 ? y - width : y;

  Pixmap stipple = XCreatePixmap(display, s->drawing_window, image->width, image->height, 1);
  // The context now has foreground 1 and background 0, which carries the image's bits over
  // unchanged.
  XPutImage(display, stipple, bitmap_gc, image, 0, 0, 0, 0, image->width, image->height);
  XGCValues saved;
  // The context is the caller's, so the fields changed below are saved first.
  XGetGCValues(display, gc, GCFillStyle | GCStipple | GCTileStipXOrigin | GCTileStipYOrigin, &saved);
  XSetStipple(display, gc, stipple);
  XSetFillStyle(display, gc, FillStippled);
  // The stipple must start at the rectangle's corner, or the pattern would wrap around inside it.
  XSetTSOrigin(display, gc, left, top);
  XFillRectangle(display, s->frame, gc, left, top, image->width, image->height);
  XSetFillStyle(display, gc, saved.fill_style);
  XSetTSOrigin(display, gc, saved.ts_x_origin, saved.ts_y_origin);
  if (saved.fill_style != FillSolid) XSetStipple(display, gc, saved.stipple);
  XFreeGC(display, bitmap_gc);
  XDestroyImage(image);
  XFreePixmap(display, stipple);
  XFreePixmap(display, text_map);
}
