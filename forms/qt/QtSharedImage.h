// Images the X server reads in place: their pixels live in shared memory (MIT-SHM), so a
// whole-screen picture becomes a server pixmap without sending its megabytes over the
// connection.
#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QSize>

namespace forms::qt {

// A new image of `size` in memory shared with the X server, already paged in; a null image
// when the server cannot share memory with us (another machine's display, no MIT-SHM with
// shared pixmaps and passed descriptors), and the caller then allocates as usual.
QImage SharedImage(QSize size, QImage::Format format);

// A pixmap of `depth` showing `image`, made from its shared memory without a copy; 0 when
// `image` is not a SharedImage or the server refuses it. The pixels must stay unchanged while
// the server may draw the pixmap; the memory itself stays valid for the server until the
// pixmap is freed, whatever happens to the image.
xcb_pixmap_t SharedPixmap(xcb_connection_t* connection, xcb_drawable_t drawable,
                          std::uint8_t depth, const QImage& image);

}  // namespace forms::qt
