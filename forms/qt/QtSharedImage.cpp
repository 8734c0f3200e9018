#include "forms/qt/QtSharedImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "forms/qt/QtBackend.h"

namespace forms::qt {
namespace {

// Shared pixmaps made from passed descriptors need MIT-SHM 1.2 with shared pixmaps in the
// server's own (Z) format. Asked once per program.
bool ServerTakesSharedPixmaps(xcb_connection_t* connection) {
  static const bool takes = [connection] {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present) return false;
    XcbReply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    return version && version->shared_pixmaps &&
           version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP &&
           (version->major_version > 1 ||
            (version->major_version == 1 && version->minor_version >= 2));
  }();
  return takes;
}

// The descriptors of the shared images alive, by the address of their pixels.
class SharedMemoryTable {
 public:
  void Add(const void* pixels, int descriptor) {
    const std::lock_guard lock(mutex_);
    descriptors_[pixels] = descriptor;
  }
  int Find(const void* pixels) {
    const std::lock_guard lock(mutex_);
    const auto found = descriptors_.find(pixels);
    return found == descriptors_.end() ? -1 : found->second;
  }
  int Remove(const void* pixels) {
    const std::lock_guard lock(mutex_);
    const auto found = descriptors_.find(pixels);
    if (found == descriptors_.end()) return -1;
    const int descriptor = found->second;
    descriptors_.erase(found);
    return descriptor;
  }

 private:
  std::mutex mutex_;
  std::map<const void*, int> descriptors_;
};

SharedMemoryTable& Table() {
  static SharedMemoryTable table;
  return table;
}

struct Mapping {
  void* pixels;
  std::size_t bytes;
};

void Release(void* mapping) {
  auto* shared = static_cast<Mapping*>(mapping);
  const int descriptor = Table().Remove(shared->pixels);
  ::munmap(shared->pixels, shared->bytes);
  if (descriptor >= 0) ::close(descriptor);
  delete shared;
}

}  // namespace

QImage SharedImage(QSize size, QImage::Format format) {
  xcb_connection_t* connection = XcbConnection();
  if (!connection || size.isEmpty() || QImage::toPixelFormat(format).bitsPerPixel() != 32 ||
      !ServerTakesSharedPixmaps(connection)) {
    return {};
  }
  const qsizetype stride = static_cast<qsizetype>(size.width()) * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
  const int descriptor = ::memfd_create("orvanta-frame", MFD_CLOEXEC);
  if (descriptor < 0) return {};
  if (::ftruncate(descriptor, static_cast<off_t>(bytes)) != 0) {
    ::close(descriptor);
    return {};
  }
  // Paged in at once: the kernel fills the pages in one go, far cheaper than a fault for
  // each of the thousands of pages when the picture is drawn into them.
  void* pixels =
      ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, descriptor, 0);
  if (pixels == MAP_FAILED) {
    ::close(descriptor);
    return {};
  }
  Table().Add(pixels, descriptor);
  return QImage(static_cast<uchar*>(pixels), size.width(), size.height(), stride, format,
                &Release, new Mapping{pixels, bytes});
}

xcb_pixmap_t SharedPixmap(xcb_connection_t* connection, xcb_drawable_t drawable,
                          std::uint8_t depth, const QImage& image) {
  if (!connection || image.isNull() || image.depth() != 32) return 0;
  const int descriptor = Table().Find(image.constBits());
  if (descriptor < 0) return 0;
  const int passed = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);  // the request closes its copy
  if (passed < 0) return 0;
  // Attached for writing: the server makes pixmaps only from segments it may write to.
  const xcb_shm_seg_t segment = xcb_generate_id(connection);
  if (XcbReply<xcb_generic_error_t> error(
          xcb_request_check(connection,
                            xcb_shm_attach_fd_checked(connection, segment, passed, 0)));
      error) {
    return 0;
  }
  const xcb_pixmap_t pixmap = xcb_generate_id(connection);
  XcbReply<xcb_generic_error_t> error(
      xcb_request_check(connection,
                        xcb_shm_create_pixmap_checked(
                            connection, pixmap, drawable, static_cast<std::uint16_t>(image.width()),
                            static_cast<std::uint16_t>(image.height()), depth, segment, 0)));
  // The pixmap holds the server's mapping of the memory; the segment's name is not needed.
  xcb_shm_detach(connection, segment);
  return error ? 0 : pixmap;
}

}  // namespace forms::qt
