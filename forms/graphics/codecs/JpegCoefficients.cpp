// The whole-picture coefficient arrays in large buffers, through libjpeg's memory manager.
//
// libjpeg asks its memory manager for these arrays (request_virt_barray), has them allocated
// once every array is known (realize_virt_arrays) and reaches their rows only through
// access_virt_barray; they go with the image's pool. Those methods are replaced here for
// block arrays and call on libjpeg's own for everything else. Errors go through libjpeg's
// error handler, which longjmps: nothing here holds an object with a destructor across it.
#include "forms/graphics/codecs/JpegCoefficients.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "forms/LargeBuffers.h"
#include "forms/graphics/codecs/JpegSession.h"

// After jpeglib.h, which it builds on.
#include <jerror.h>

namespace forms::jpeg {
namespace {

CoefficientArrays& ArraysOf(j_common_ptr info) {
  return static_cast<Session*>(info->client_data)->coefficients;
}

CoefficientArray& ArrayOf(jvirt_barray_ptr array) {
  return *reinterpret_cast<CoefficientArray*>(array);
}

// The row of a window slot that holds none yet.
constexpr JDIMENSION kNoRow = static_cast<JDIMENSION>(-1);

void FreeArrays(CoefficientArrays& arrays) {
  for (int i = 0; i < arrays.count; ++i) {
    CoefficientArray& array = arrays.arrays[i];
    if (!array.records) continue;
    if (array.bytes >= kLargeBufferBytes) {
      FreeLargeBuffer(array.records);
    } else {
      std::free(array.records);
    }
    // The row pointers and the window are from the image's pool, which goes with them.
    array = {};
  }
  arrays.count = 0;
}

// Zero-filled memory for `bytes` (at least one block): large buffers come zeroed from the
// system. Null when there is none.
unsigned char* AllocateZeroed(std::size_t bytes) {
  if (bytes < kLargeBufferBytes) return static_cast<unsigned char*>(std::calloc(1, bytes));
  try {
    return static_cast<unsigned char*>(AllocateLargeBuffer(bytes));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

jvirt_barray_ptr RequestArray(j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow,
                              JDIMENSION rowCount, JDIMENSION maxAccess) {
  if (pool != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool);
  CoefficientArrays& arrays = ArraysOf(info);
  if (arrays.count == MAX_COMPONENTS)
    ERREXIT2(info, JERR_COMPONENT_COUNT, arrays.count + 1, MAX_COMPONENTS);
  CoefficientArray& array = arrays.arrays[arrays.count++];
  array = {};
  array.rowCount = rowCount;
  array.blocksPerRow = blocksPerRow;
  array.maxAccess = maxAccess;
  return reinterpret_cast<jvirt_barray_ptr>(&array);
}

// Which arrays hold their blocks as what the scale reads of them: where that takes at most
// half a block (elsewhere copying them in and out costs more than it saves), or, for arrays
// that would not fit the limit so, wherever it takes less than a whole block.
enum class Keeping { kWhereWorthwhile, kWhereSmaller };

// How the array of the decompressor's component `index` holds its blocks: what the scale
// the output has been set up for reads of each, where `keeping` says so. libjpeg requests one
// array per component, in their order.
void ChooseRecords(j_common_ptr info, int index, CoefficientArray& array, Keeping keeping) {
  array.recordBytes = sizeof(JBLOCK);
  array.kept = {};
  if (!info->is_decompressor || array.maxAccess == 0) return;
  const auto& decompressor = *reinterpret_cast<j_decompress_ptr>(info);
  if (ArraysOf(info).count != decompressor.num_components) return;
  const jpeg_component_info& component = decompressor.comp_info[index];
#if JPEG_LIB_VERSION >= 70
  const KeptCoefficients kept(component.DCT_h_scaled_size, component.DCT_v_scaled_size);
#else
  const KeptCoefficients kept(component.DCT_scaled_size, component.DCT_scaled_size);
#endif
  if (keeping == Keeping::kWhereWorthwhile ? !kept.Worthwhile() : !kept.Smaller()) return;
  array.kept = kept;
  array.recordBytes = kept.RecordBytes();
}

// The window a component's kept blocks are handed out from: maxAccess rows of whole blocks.
std::size_t WindowBytes(const CoefficientArray& array) {
  if (array.recordBytes == sizeof(JBLOCK)) return 0;
  return std::size_t{array.maxAccess} * array.blocksPerRow * sizeof(JBLOCK);
}

// The memory all arrays take with their blocks held as chosen.
unsigned long long TotalBytes(const CoefficientArrays& arrays) {
  // A picture's sides are at most 65500 pixels, so no product here overflows.
  unsigned long long total = 0;
  for (int i = 0; i < arrays.count; ++i) {
    const CoefficientArray& array = arrays.arrays[i];
    total +=
        static_cast<unsigned long long>(array.rowCount) * array.blocksPerRow * array.recordBytes +
        WindowBytes(array);
  }
  return total;
}

// All arrays are checked against the limit before the first is allocated.
void RealizeArrays(j_common_ptr info) {
  CoefficientArrays& arrays = ArraysOf(info);
  arrays.realize(info);
  for (const Keeping keeping : {Keeping::kWhereWorthwhile, Keeping::kWhereSmaller}) {
    for (int i = 0; i < arrays.count; ++i) {
      if (!arrays.arrays[i].records) ChooseRecords(info, i, arrays.arrays[i], keeping);
    }
    if (TotalBytes(arrays) <= arrays.limit) break;
  }
  const unsigned long long total = TotalBytes(arrays);
  if (total > arrays.limit) ERREXIT(info, JERR_NO_BACKING_STORE);
  for (int i = 0; i < arrays.count; ++i) {
    CoefficientArray& array = arrays.arrays[i];
    if (array.records) continue;
    const std::size_t blocks = std::size_t{array.rowCount} * array.blocksPerRow;
    array.bytes = (blocks > 0 ? blocks : 1) * array.recordBytes;
    const bool whole = array.recordBytes == sizeof(JBLOCK);
    const JDIMENSION handedOut = whole ? array.rowCount : array.maxAccess;
    array.rows = static_cast<JBLOCKARRAY>(
        info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(JBLOCKROW) * (handedOut + 1)));
    if (!whole) {
      array.window = static_cast<JBLOCKROW>(
          info->mem->alloc_large(info, JPOOL_IMAGE, WindowBytes(array) + sizeof(JBLOCK)));
      array.slots = static_cast<WindowSlot*>(
          info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(WindowSlot) * array.maxAccess));
      for (JDIMENSION slot = 0; slot < array.maxAccess; ++slot) array.slots[slot] = {kNoRow, false};
    }
    array.records = AllocateZeroed(array.bytes);
    if (!array.records) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    array.releasedTo = reinterpret_cast<char*>(array.records);
    if (!whole) continue;
    const auto first = reinterpret_cast<JBLOCKROW>(array.records);
    for (JDIMENSION row = 0; row < array.rowCount; ++row) {
      array.rows[row] = first + static_cast<std::size_t>(row) * array.blocksPerRow;
    }
    // Past the last row: the last row (or the first block where there are no rows), never an
    // unset pointer.
    array.rows[array.rowCount] = array.rowCount > 0 ? array.rows[array.rowCount - 1] : first;
  }
}

unsigned char* RecordsOfRow(const CoefficientArray& array, JDIMENSION row) {
  return array.records + std::size_t{row} * array.blocksPerRow * array.recordBytes;
}

// Hands out kept blocks whole: each row asked for is in the window, or read into it in place
// of the row there, which is written back first if libjpeg may have changed it (unless its
// memory was given back: it is never read again).
//
// libjpeg may read rows past those it asks for: its own manager holds every row, and the block
// smoothing of a progressive file whose later scans are missing (a download cut short) reads
// two rows below the current one where, near the top, it asked for only one. So every row the
// window can hold from the first one asked for on is handed out (they are read once whichever
// call reads them), and the pointers past the array's end point into the window, never at
// memory that is not there.
JBLOCKARRAY HandOutKeptRows(CoefficientArray& array, JDIMENSION firstRow, JDIMENSION rowCount,
                            bool writable) {
  const JDIMENSION reachable = std::min(array.maxAccess, array.rowCount - firstRow);
  for (JDIMENSION i = 0; i < reachable; ++i) {
    const JDIMENSION row = firstRow + i;
    const JDIMENSION slot = row % array.maxAccess;
    const JBLOCKROW blocks = array.window + std::size_t{slot} * array.blocksPerRow;
    WindowSlot& held = array.slots[slot];
    if (held.row != row) {
      if (held.changed &&
          reinterpret_cast<char*>(RecordsOfRow(array, held.row)) >= array.releasedTo) {
        array.kept.Store(blocks, array.blocksPerRow, RecordsOfRow(array, held.row));
      }
      array.kept.Load(RecordsOfRow(array, row), array.blocksPerRow, blocks);
      held = {row, false};
    }
    if (writable && i < rowCount) held.changed = true;
    array.rows[i] = blocks;
  }
  for (JDIMENSION i = reachable; i <= array.maxAccess; ++i) {
    array.rows[i] = i > 0 ? array.rows[i - 1] : array.window;
  }
  return array.rows;
}

// The rows are always all there, and zero until written. Once the whole input is read, the
// output pass asks for rows further down each time (with smoothing, from two block rows above
// the ones it outputs): what lies above them is given back.
JBLOCKARRAY AccessArray(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION firstRow,
                        JDIMENSION rowCount, boolean writable) {
  CoefficientArray& array = ArrayOf(handle);
  const bool whole = array.recordBytes == sizeof(JBLOCK);
  if (!array.records || firstRow > array.rowCount || rowCount > array.rowCount - firstRow ||
      (!whole && rowCount > array.maxAccess)) {
    ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
  }
  if (ArraysOf(info).inputRead && array.bytes >= kLargeBufferBytes && firstRow < array.rowCount) {
    array.releasedTo = ReleaseLargeBufferPages(
        array.releasedTo, reinterpret_cast<char*>(RecordsOfRow(array, firstRow)));
  }
  if (whole) return array.rows + firstRow;
  return HandOutKeptRows(array, firstRow, rowCount, writable);
}

void FreePool(j_common_ptr info, int pool) {
  CoefficientArrays& arrays = ArraysOf(info);
  if (pool == JPOOL_IMAGE) FreeArrays(arrays);
  arrays.freePool(info, pool);
}

void SelfDestruct(j_common_ptr info) {
  CoefficientArrays& arrays = ArraysOf(info);
  FreeArrays(arrays);
  arrays.selfDestruct(info);
}

}  // namespace

void KeepCoefficientsInLargeBuffers(Session& session, std::size_t limit) {
  CoefficientArrays& arrays = session.coefficients;
  jpeg_memory_mgr& memory = *session.info.mem;
  arrays.limit = limit;
  arrays.realize = memory.realize_virt_arrays;
  arrays.freePool = memory.free_pool;
  arrays.selfDestruct = memory.self_destruct;
  memory.request_virt_barray = RequestArray;
  memory.realize_virt_arrays = RealizeArrays;
  memory.access_virt_barray = AccessArray;
  memory.free_pool = FreePool;
  memory.self_destruct = SelfDestruct;
}

}  // namespace forms::jpeg
