// The whole-picture coefficient arrays in large buffers, through libjpeg's memory manager.
//
// libjpeg asks its memory manager for these arrays (request_virt_barray), has them allocated
// once every array is known (realize_virt_arrays) and reaches their rows only through
// access_virt_barray; they go with the image's pool. Those methods are replaced here for
// block arrays and call on libjpeg's own for everything else. Errors go through libjpeg's
// error handler, which longjmps: nothing here holds an object with a destructor across it.
#include "forms/graphics/codecs/JpegCoefficients.h"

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

void FreeArrays(CoefficientArrays& arrays) {
  for (int i = 0; i < arrays.count; ++i) {
    CoefficientArray& array = arrays.arrays[i];
    if (!array.blocks) continue;
    if (array.bytes >= kLargeBufferBytes) {
      FreeLargeBuffer(array.blocks);
    } else {
      std::free(array.blocks);
    }
    array.blocks = nullptr;
    array.rows = nullptr;  // from the image's pool, which goes with them
  }
  arrays.count = 0;
}

// Zero-filled memory for `bytes` (at least one block): large buffers come zeroed from the
// system. Null when there is none.
JBLOCKROW AllocateZeroed(std::size_t bytes) {
  if (bytes < kLargeBufferBytes) return static_cast<JBLOCKROW>(std::calloc(1, bytes));
  try {
    return static_cast<JBLOCKROW>(AllocateLargeBuffer(bytes));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

jvirt_barray_ptr RequestArray(j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow,
                              JDIMENSION rowCount, JDIMENSION) {
  if (pool != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool);
  CoefficientArrays& arrays = ArraysOf(info);
  if (arrays.count == MAX_COMPONENTS)
    ERREXIT2(info, JERR_COMPONENT_COUNT, arrays.count + 1, MAX_COMPONENTS);
  CoefficientArray& array = arrays.arrays[arrays.count++];
  array = {};
  array.rowCount = rowCount;
  array.blocksPerRow = blocksPerRow;
  return reinterpret_cast<jvirt_barray_ptr>(&array);
}

// All arrays are checked against the limit before the first is allocated.
void RealizeArrays(j_common_ptr info) {
  CoefficientArrays& arrays = ArraysOf(info);
  arrays.realize(info);
  // A picture's sides are at most 65500 pixels, so no product here overflows.
  unsigned long long total = 0;
  for (int i = 0; i < arrays.count; ++i) {
    const CoefficientArray& array = arrays.arrays[i];
    total += static_cast<unsigned long long>(array.rowCount) * array.blocksPerRow * sizeof(JBLOCK);
  }
  if (total > arrays.limit) ERREXIT(info, JERR_NO_BACKING_STORE);
  for (int i = 0; i < arrays.count; ++i) {
    CoefficientArray& array = arrays.arrays[i];
    if (array.blocks) continue;
    const std::size_t blocks = std::size_t{array.rowCount} * array.blocksPerRow;
    array.bytes = (blocks > 0 ? blocks : 1) * sizeof(JBLOCK);
    array.rows = static_cast<JBLOCKARRAY>(
        info->mem->alloc_small(info, JPOOL_IMAGE, sizeof(JBLOCKROW) * (array.rowCount + 1)));
    array.blocks = AllocateZeroed(array.bytes);
    if (!array.blocks) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    array.releasedTo = reinterpret_cast<char*>(array.blocks);
    for (JDIMENSION row = 0; row < array.rowCount; ++row) {
      array.rows[row] = array.blocks + static_cast<std::size_t>(row) * array.blocksPerRow;
    }
  }
}

// The rows are always all there, and zero until written. Once the whole input is read, the
// output pass asks for rows further down each time (with smoothing, from two block rows above
// the ones it outputs): what lies above them is given back.
JBLOCKARRAY AccessArray(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION firstRow,
                        JDIMENSION rowCount, boolean) {
  CoefficientArray& array = ArrayOf(handle);
  if (!array.blocks || firstRow > array.rowCount || rowCount > array.rowCount - firstRow) {
    ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
  }
  if (ArraysOf(info).inputRead && array.bytes >= kLargeBufferBytes && firstRow < array.rowCount) {
    array.releasedTo =
        ReleaseLargeBufferPages(array.releasedTo, reinterpret_cast<char*>(array.rows[firstRow]));
  }
  return array.rows + firstRow;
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
