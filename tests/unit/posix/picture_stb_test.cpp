// The X11 backend's pictures: BMP, JPEG and GIF files decoded, drawn upright and scaled into
// bottom-up bitmaps; damaged files, folders and URLs refused.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/picture_stb.h"
#include "platform/platform.h"
#include "test_pictures.h"

namespace {

using testsupport::TestRgb;

constexpr TestRgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// The file drawn into a width x height bitmap, as the texture loader does; empty when the
// file was refused.
struct Drawn {
  int pictureWidth = 0, pictureHeight = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> bits;  // bottom-up, blue, green, red, unused

  TestRgb at(int x, int row) const {  // row 0 is the bottom row
    const std::uint8_t* p = &bits[(static_cast<std::size_t>(row) * width + x) * 4];
    return {p[2], p[1], p[0]};
  }
  std::uint8_t fourthByte(int x, int row) const { return bits[(static_cast<std::size_t>(row) * width + x) * 4 + 3]; }
};

Drawn draw(const std::string& path, int width = 0, int height = 0) {
  Drawn drawn;
  platform::Picture* picture = platform::loadPicture(path.c_str());
  if (!picture) return drawn;
  platform::getPictureSize(picture, drawn.pictureWidth, drawn.pictureHeight);
  drawn.width = width ? width : drawn.pictureWidth;
  drawn.height = height ? height : drawn.pictureHeight;
  unsigned char* bits = nullptr;
  platform::Bitmap* bitmap = platform::createBitmap(drawn.width, drawn.height, &bits);
  if (bitmap) {
    platform::renderPicture(picture, bitmap);
    drawn.bits.assign(bits, bits + static_cast<std::size_t>(drawn.width) * drawn.height * 4);
    platform::deleteBitmap(bitmap);
  }
  platform::releasePicture(picture);
  return drawn;
}

bool dominant(TestRgb c, TestRgb wanted) {
  auto near = [](int a, int b) { return b ? a > 180 : a < 75; };
  return near(c.r, wanted.r) && near(c.g, wanted.g) && near(c.b, wanted.b);
}

TEST(PictureTest, DrawsEveryFormatUprightIntoBottomUpRows) {
  // Five wide (so BMP rows need padding), three high: red over green over blue.
  auto rows = [](int, int y) { return y == 0 ? kRed : y == 1 ? kGreen : kBlue; };
  struct Case {
    const char* name;
    bool (*write)(const std::string&, int, int, const testsupport::PixelFunction&);
  };
  const Case cases[] = {
      {"bottom-up.bmp", [](const std::string& p, int w, int h, const testsupport::PixelFunction& f) { return testsupport::writeBmp(p, w, h, f, false); }},
      {"top-down.bmp", [](const std::string& p, int w, int h, const testsupport::PixelFunction& f) { return testsupport::writeBmp(p, w, h, f, true); }},
      {"rows.gif", testsupport::writeGif},
  };
  testsupport::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_TRUE(c.write(path, 5, 3, rows));
    const Drawn drawn = draw(path);
    ASSERT_FALSE(drawn.bits.empty());
    EXPECT_EQ(drawn.pictureWidth, 5);
    EXPECT_EQ(drawn.pictureHeight, 3);
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(drawn.at(x, 0), kBlue);
      EXPECT_EQ(drawn.at(x, 1), kGreen);
      EXPECT_EQ(drawn.at(x, 2), kRed);
      EXPECT_EQ(drawn.fourthByte(x, 0), 0);
    }
  }
}

TEST(PictureTest, ScalesToTheBitmapKeepingLeftLeftAndTopUp) {
  struct Case {
    int pictureWidth, pictureHeight, width, height;
  };
  const Case cases[] = {{300, 400, 256, 512}, {181, 182, 128, 256}, {3, 3, 4, 4}, {640, 20, 64, 16}};
  testsupport::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight));
    // Green left third; to its right red above blue.
    auto picture = [&](int x, int y) {
      return 3 * x < c.pictureWidth ? kGreen : 2 * y < c.pictureHeight ? kRed : kBlue;
    };
    const std::string path = dir.path() + "/scaled.bmp";
    ASSERT_TRUE(testsupport::writeBmp(path, c.pictureWidth, c.pictureHeight, picture));
    const Drawn drawn = draw(path, c.width, c.height);
    ASSERT_FALSE(drawn.bits.empty());
    EXPECT_TRUE(dominant(drawn.at(0, 0), kGreen));
    EXPECT_TRUE(dominant(drawn.at(0, c.height - 1), kGreen));
    EXPECT_TRUE(dominant(drawn.at(c.width - 1, 0), kBlue));
    EXPECT_TRUE(dominant(drawn.at(c.width - 1, c.height - 1), kRed));
  }
}

TEST(PictureTest, RefusesDamagedFilesFoldersAndMissingFiles) {
  testsupport::ScratchDir dir;
  const std::string bmpPath = dir.path() + "/whole.bmp", gifPath = dir.path() + "/whole.gif";
  auto checker = [](int x, int y) { return (x / 4 + y / 4) % 2 ? kRed : kBlue; };
  ASSERT_TRUE(testsupport::writeBmp(bmpPath, 64, 64, checker));
  ASSERT_TRUE(testsupport::writeGif(gifPath, 64, 64, checker));
  const auto bmp = testsupport::readFile(bmpPath), gif = testsupport::readFile(gifPath);
  const auto jpeg = testsupport::readFile(std::string(VANTOREL_ASSETS_DIR) + "/info/1.jpg");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_NE(draw(bmpPath).bits.size(), 0u);
  ASSERT_NE(draw(gifPath).bits.size(), 0u);

  auto cut = [](const std::vector<std::uint8_t>& whole, std::size_t size) {
    return std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size));
  };
  // A JPEG whose frame header says the picture is 0 pixels wide.
  auto zeroWidth = jpeg;
  for (std::size_t i = 0; i + 8 < zeroWidth.size(); ++i)
    if (zeroWidth[i] == 0xFF && zeroWidth[i + 1] == 0xC0) {
      zeroWidth[i + 7] = zeroWidth[i + 8] = 0;
      break;
    }
  // A JPEG whose first Huffman table claims 16 x 255 codes: more than a table holds.
  auto tooManyCodes = jpeg;
  for (std::size_t i = 0; i + 21 < tooManyCodes.size(); ++i)
    if (tooManyCodes[i] == 0xFF && tooManyCodes[i + 1] == 0xC4) {
      for (std::size_t k = 0; k < 16; ++k) tooManyCodes[i + 5 + k] = 255;
      break;
    }
  const std::string text = "not a picture at all";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> contents;
  };
  const Case cases[] = {
      {"empty.bmp", {}},
      {"text.jpg", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"header-cut.bmp", cut(bmp, 20)},
      {"pixels-cut.bmp", cut(bmp, bmp.size() - 100)},
      {"cut.gif", cut(gif, gif.size() * 3 / 5)},
      {"cut.jpg", cut(jpeg, jpeg.size() / 2)},
      {"zero-width.jpg", zeroWidth},
      {"too-many-codes.jpg", tooManyCodes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_TRUE(testsupport::writeFile(path, c.contents));
    EXPECT_EQ(platform::loadPicture(path.c_str()), nullptr);
  }
  ASSERT_EQ(mkdir((dir.path() + "/folder.bmp").c_str(), 0700), 0);
  EXPECT_EQ(platform::loadPicture((dir.path() + "/folder.bmp").c_str()), nullptr);
  // Nothing writes into the FIFO: opening it must not wait for a writer.
  ASSERT_EQ(mkfifo((dir.path() + "/fifo.bmp").c_str(), 0600), 0);
  EXPECT_EQ(platform::loadPicture((dir.path() + "/fifo.bmp").c_str()), nullptr);
  EXPECT_EQ(platform::loadPicture((dir.path() + "/missing.bmp").c_str()), nullptr);
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A JPEG's start of image and a frame header for a one-component picture of width x height.
std::vector<std::uint8_t> jpegFrame(int width, int height) {
  return bytes({0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 8, height >> 8, height & 255, width >> 8,
                width & 255, 1, 1, 0x11, 0});
}

// A GIF with a width x height canvas and a 1 x 1 image in it.
std::vector<std::uint8_t> gifCanvas(int width, int height) {
  auto gif = bytes({'G', 'I', 'F', '8', '9', 'a', width & 255, width >> 8, height & 255,
                    height >> 8, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0, 1, 0,
                    1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});
  return gif;
}

// The 54 bytes of a BMP's headers for a 32-bit picture of width x height, without its rows.
std::vector<std::uint8_t> bmpHeaders(int width, int height) {
  auto le = [](std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::vector<std::uint8_t> bmp{'B', 'M'};
  le(bmp, 54, 4), le(bmp, 0, 4), le(bmp, 54, 4), le(bmp, 40, 4);
  le(bmp, static_cast<std::uint32_t>(width), 4), le(bmp, static_cast<std::uint32_t>(height), 4);
  le(bmp, 1, 2), le(bmp, 32, 2);
  for (int i = 0; i < 6; ++i) le(bmp, 0, 4);
  return bmp;
}

// Tiny files whose headers declare huge pictures. Each is refused before its pixels take
// memory: the load runs in a child process whose peak memory is measured.
TEST(PictureTest, DeclaredSizesAreCheckedBeforeAnyPixelMemoryIsTaken) {
  testsupport::ScratchDir dir;
  auto withEnd = [](std::vector<std::uint8_t> v) {
    v.push_back(0xFF), v.push_back(0xD9);
    return v;
  };
  auto withEmptyScan = [](std::vector<std::uint8_t> v) {
    for (int b : {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0, 0xFF, 0xD9}) v.push_back(b);
    return v;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> contents;
  };
  const Case cases[] = {
      {"frame-header-only-16000.jpg", withEnd(jpegFrame(16000, 16000))},
      {"frame-header-only-64.jpg", withEnd(jpegFrame(64, 64))},
      {"empty-scan-64.jpg", withEmptyScan(jpegFrame(64, 64))},
      {"canvas-16000.gif", gifCanvas(16000, 16000)},
      {"canvas-4000.gif", gifCanvas(4000, 4000)},  // under the pixel limit, not the file's
      {"headers-only-23170.bmp", bmpHeaders(23170, 23170)},
      {"headers-only-4000.bmp", bmpHeaders(4000, 4000)},
      {"one-row-short.bmp", [&] {
         auto bmp = bmpHeaders(8, 8);
         bmp.resize(bmp.size() + 7 * 8 * 4, 0x40);
         return bmp;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_TRUE(testsupport::writeFile(path, c.contents));
    EXPECT_FALSE(platform::posix::pictureSizeFits(c.contents.data(), c.contents.size()));

    long pages = 0, residentPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2) residentPages = 0;
      std::fclose(statm);
    }
    const long residentKiB = residentPages * (sysconf(_SC_PAGESIZE) / 1024);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) _exit(platform::loadPicture(path.c_str()) ? 1 : 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "loaded, or died: " << status;
    EXPECT_LT(usage.ru_maxrss - residentKiB, 64 * 1024) << "KiB above the parent's";
  }

  // The same pictures with what they declare in them load.
  auto row = [](int, int) { return kGreen; };
  ASSERT_TRUE(testsupport::writeBmp(dir.path() + "/whole.bmp", 8, 8, row));
  ASSERT_TRUE(testsupport::writeGif(dir.path() + "/whole.gif", 64, 64, row));
  EXPECT_FALSE(draw(dir.path() + "/whole.bmp").bits.empty());
  EXPECT_FALSE(draw(dir.path() + "/whole.gif").bits.empty());
}

TEST(PictureTest, ReadsLocalFilesOnlyWithBackslashesAsSeparators) {
  testsupport::ScratchDir dir;
  auto plain = [](int, int) { return kGreen; };
  ASSERT_EQ(mkdir((dir.path() + "/data").c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::writeBmp(dir.path() + "/data/pic.bmp", 2, 2, plain));
  EXPECT_FALSE(draw(dir.path() + "/data\\pic.bmp").bits.empty());

  // The local folder "http:" holds a picture, but a name with "http://" is never opened.
  ASSERT_EQ(mkdir((dir.path() + "/http:").c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::writeBmp(dir.path() + "/http:/pic.bmp", 2, 2, plain));
  EXPECT_FALSE(draw(dir.path() + "/http:/pic.bmp").bits.empty());
  EXPECT_EQ(platform::loadPicture((dir.path() + "/http://pic.bmp").c_str()), nullptr);
  EXPECT_EQ(platform::loadPicture("http://localhost/pic.bmp"), nullptr);
}

TEST(PictureTest, CreateBitmapRefusesEmptyAndOversizedBitmaps) {
  const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {1 << 30, 4}};
  for (const auto& size : sizes) {
    unsigned char* bits = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(platform::createBitmap(size[0], size[1], &bits), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

// Points $XDG_CACHE_HOME somewhere else for one test, and back after it.
class CacheHome {
 public:
  explicit CacheHome(const std::string& folder) {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old, had_ = true;
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
  }
  ~CacheHome() {
    if (had_) setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
  }
  CacheHome(const CacheHome&) = delete;
  CacheHome& operator=(const CacheHome&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

// The one entry a cache folder holds, or "" when it holds none or several.
std::string onlyEntry(const std::string& cacheHome) {
  const std::string folder = cacheHome + "/vantorel/pictures";
  std::string found;
  int count = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') found = folder + "/" + e->d_name, ++count;
    closedir(d);
  }
  return count == 1 ? found : "";
}

// A JPEG's or GIF's decoded pixels are kept, and a later load draws exactly what decoding
// draws; the entry stands for the file's bytes, so a file with other bytes is decoded anew.
// A cache folder that can't be made costs only the decoding.
TEST(PictureCacheTest, KeptPixelsDrawAsTheFileDoesAndStandOnlyForItsBytes) {
  testsupport::ScratchDir dir;
  const std::string gifPath = dir.path() + "/checks.gif";
  ASSERT_TRUE(testsupport::writeGif(gifPath, 40, 30, [](int x, int y) {
    return (x / 5 + y / 3) % 2 ? kRed : kGreen;
  }));
  const std::string otherJpeg = std::string(VANTOREL_ASSETS_DIR) + "/info/2.jpg";
  for (const std::string& source :
       {std::string(VANTOREL_ASSETS_DIR) + "/data/bb1.jpg", gifPath}) {
    SCOPED_TRACE(source);
    testsupport::ScratchDir cache;
    const std::string path = dir.path() + "/picture";
    ASSERT_TRUE(testsupport::writeFile(path, testsupport::readFile(source)));

    // The reference: decoded with no cache to be had (its folder would be inside a file).
    Drawn decoded, otherDecoded;
    {
      const CacheHome none(path + "/cache");
      decoded = draw(path, 64, 64);
      otherDecoded = draw(otherJpeg, 64, 64);
    }
    ASSERT_FALSE(decoded.bits.empty());

    const CacheHome home(cache.path());
    EXPECT_EQ(draw(path, 64, 64).bits, decoded.bits);  // decoded, and kept
    const std::string entry = onlyEntry(cache.path());
    ASSERT_NE(entry, "");
    EXPECT_EQ(draw(path, 64, 64).bits, decoded.bits);  // read back

    // What is read back is the entry: with its pixels changed, the picture changes.
    std::vector<std::uint8_t> kept = testsupport::readFile(entry);
    for (std::size_t i = 40; i < kept.size(); ++i) kept[i] = static_cast<std::uint8_t>(~kept[i]);
    ASSERT_TRUE(testsupport::writeFile(entry, kept));
    EXPECT_NE(draw(path, 64, 64).bits, decoded.bits);

    // Other bytes under the same name are another picture.
    ASSERT_TRUE(testsupport::writeFile(path, testsupport::readFile(otherJpeg)));
    EXPECT_EQ(draw(path, 64, 64).bits, otherDecoded.bits);
  }
}

// An entry that is damaged, or made for other bytes, is never drawn from: the file is decoded
// again and the entry made anew. A BMP is not kept at all (its pixels are in the file).
TEST(PictureCacheTest, DamagedEntriesAreDecodedAgainAndMadeAnew) {
  testsupport::ScratchDir dir, cache;
  const std::string path = std::string(VANTOREL_ASSETS_DIR) + "/info/3.jpg";
  const CacheHome home(cache.path());
  const Drawn decoded = draw(path);
  ASSERT_FALSE(decoded.bits.empty());
  const std::string entry = onlyEntry(cache.path());
  ASSERT_NE(entry, "");
  const std::vector<std::uint8_t> whole = testsupport::readFile(entry);

  auto setField = [&](std::size_t at, std::uint64_t value, int bytes) {
    std::vector<std::uint8_t> v = whole;
    for (int i = 0; i < bytes; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return v;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header cut short", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20)},
      {"last pixel byte missing", std::vector<std::uint8_t>(whole.begin(), whole.end() - 1)},
      {"a byte too many", [&] { auto v = whole; v.push_back(0); return v; }()},
      {"another magic", setField(0, 0x3130585052544E57ULL, 8)},
      {"another file length", setField(8, whole.size(), 8)},
      {"another content hash", setField(16, 0x0123456789abcdefULL, 8)},
      {"no width", setField(24, 0, 4)},
      {"a width past any picture", setField(24, 0x80000000ULL, 4)},
      {"width times height past any picture", setField(24, 1 << 20, 4)},
      {"five components", setField(32, 5, 4)},
      {"the reserved field used", setField(36, 1, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::writeFile(entry, c.bytes));
    EXPECT_EQ(draw(path).bits, decoded.bits);
    EXPECT_EQ(testsupport::readFile(entry), whole);  // made anew
  }

  // A folder in the entry's place is passed over, and stays.
  ASSERT_EQ(unlink(entry.c_str()), 0);
  ASSERT_EQ(mkdir(entry.c_str(), 0700), 0);
  EXPECT_EQ(draw(path).bits, decoded.bits);
  struct stat info {};
  EXPECT_TRUE(stat(entry.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
  ASSERT_EQ(rmdir(entry.c_str()), 0);

  const std::string bmpPath = dir.path() + "/plain.bmp";
  ASSERT_TRUE(testsupport::writeBmp(bmpPath, 4, 4, [](int, int) { return kBlue; }));
  ASSERT_FALSE(draw(bmpPath).bits.empty());
  EXPECT_EQ(onlyEntry(cache.path()), "");  // nothing kept: the JPEG's entry went above
}

}  // namespace
