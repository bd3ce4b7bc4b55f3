#pragma once
// Small JPEG files for tests, written with the library the decoder uses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
// The library's header needs the C standard types declared first.
#include <jpeglib.h>

namespace g2dtest {

struct JpegRecipe {
  int width = 16, height = 8;
  J_COLOR_SPACE space = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  std::vector<uint8_t> samples;   // rows of width * components
  bool progressive = false;
  // Every AC coefficient of every component in a scan of its own (a valid file with
  // far more scans than pictures have).
  bool oneScanPerCoefficient = false;
  int quality = 95;
};

inline std::vector<uint8_t> writeJpeg(const JpegRecipe& r) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(r.width);
  info.image_height = JDIMENSION(r.height);
  info.in_color_space = r.space;
  info.input_components = r.space == JCS_GRAYSCALE ? 1 : r.space == JCS_CMYK ? 4 : 3;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, r.quality, TRUE);
  std::vector<jpeg_scan_info> scans;
  if (r.progressive) jpeg_simple_progression(&info);
  if (r.oneScanPerCoefficient) {
    const int n = info.num_components;
    jpeg_scan_info dc{};
    dc.comps_in_scan = n;
    for (int c = 0; c < n; ++c) dc.component_index[c] = c;
    scans.push_back(dc);
    for (int c = 0; c < n; ++c)
      for (int k = 1; k < 64; ++k) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = c;
        s.Ss = s.Se = k;
        scans.push_back(s);
      }
    info.scan_info = scans.data();
    info.num_scans = int(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t(r.width) * size_t(info.input_components);
  for (int y = 0; y < r.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(r.samples.data() + size_t(y) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace g2dtest
