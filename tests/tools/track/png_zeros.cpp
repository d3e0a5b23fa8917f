// Writes a 200 x 200 PNG of road grey whose image data goes on after its
// rows with GIB gibibytes of zeros: a few megabytes of file that a reader
// inflating all of it spends half a minute on.
//
//   png_zeros FILE.png GIB
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void put32(std::string* s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s->push_back(static_cast<char>(v >> (8 * k)));
}

void put_chunk(std::string* file, const char* type, const std::string& data) {
  put32(file, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  file->append(typed);
  put32(file, crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_zeros FILE.png GIB\n");
    return 2;
  }
  const long gib = std::atol(argv[2]);
  std::string rows;  // each row: filter 0, then 200 pixels of #808080
  for (int y = 0; y < 200; ++y) rows += '\0' + std::string(600, '\x80');
  z_stream z{};
  deflateInit(&z, 9);
  std::string data;
  std::vector<unsigned char> out(1 << 20);
  auto deflate_all = [&](const std::string& in) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    do {
      z.next_out = out.data(), z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, Z_FULL_FLUSH);
      data.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  deflate_all(rows);
  // A mebibyte of zeros deflated after a full flush refers to nothing before
  // it, so the same bytes stand for every further mebibyte.
  const std::string zeros(1 << 20, '\0');
  const size_t before = data.size();
  deflate_all(zeros);
  const std::string again = data.substr(before);
  const uLong zeros_sum = adler32(1, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
  uLong sum = adler32(1, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
  sum = adler32_combine(sum, zeros_sum, zeros.size());
  for (long k = 1; k < gib * 1024; ++k) {
    data += again;
    sum = adler32_combine(sum, zeros_sum, zeros.size());
  }
  deflateEnd(&z);
  data += std::string("\x03\x00", 2);  // an empty last block
  put32(&data, static_cast<uint32_t>(sum));

  std::string file = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(&header, 200), put32(&header, 200);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, not interlaced
  put_chunk(&file, "IHDR", header);
  for (size_t at = 0; at < data.size(); at += 1 << 20)
    put_chunk(&file, "IDAT", data.substr(at, 1 << 20));
  put_chunk(&file, "IEND", "");
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
