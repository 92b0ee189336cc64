/*
 * Builds disc images in a scratch folder, opens them with the disc reader and checks the directory
 * tree, path lookup and file data that come back. Most tests go through the fixture, which writes
 * a builder's image, plain or as a full disc, and opens it; tests of damaged images patch the
 * partition's bytes or lay out raw directory records by hand. The damaged images show two
 * outcomes: a bad record is skipped and the rest is listed, while a bad descriptor or an unbounded
 * tree makes the open fail. The last test covers the single mounted disc, which is shared by the
 * whole process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/kernel/disc/disc.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"

namespace {

using fixtures::Bytes;
using fixtures::DirRecord;
using fixtures::DiscBuilder;
using kernel::Disc;

// Without the last term the bytes would repeat every 256, and each 2048-byte sector would look the
// same. Adding the sector number makes a read from the wrong sector show: with seed 1, byte 0 is 1
// and byte 2048 is 2.
Bytes Pattern(size_t size, unsigned seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 11));
  return b;
}

DiscBuilder GameDisc() {
  DiscBuilder disc;
  disc.File("default.xbe", Pattern(5000, 1))
      .File("media/Intro.xmv", Pattern(70000, 2))
      .File("media/sub/notes.txt", "hello")
      .Directory("empty");
  return disc;
}

// Keeps the order of the children, so comparing the list checks the sorting as well as the names.
std::vector<std::string> Names(const Disc::Entry& dir) {
  std::vector<std::string> names;
  for (const auto& c : dir.children) names.push_back(c.name);
  return names;
}

class DiscTest : public ::testing::Test {
 protected:
  // Returns an empty string on success and the reader's message on failure, so that comparing with
  // "" prints the reason when an image is refused.
  std::string Open(const DiscBuilder& builder, bool full = false) {
    const auto file = scratch_ / "game.iso";
    full ? builder.WriteFullDisc(file) : builder.WritePlain(file);
    std::string error;
    return disc_.Open(file, error) ? "" : error;
  }

  // Declared before disc_, so it is destroyed after it: the reader is gone before the folder that
  // holds its image.
  fixtures::ScratchFolder scratch_;
  Disc disc_;
};

TEST_F(DiscTest, PlainImageReadsItsSortedTreeAndFiles) {
  DiscBuilder builder = GameDisc();
  builder.volume_time = 0x01D9876543210000;
  ASSERT_EQ(Open(builder), "");
  EXPECT_EQ(disc_.partition_base(), 0u);
  EXPECT_EQ(disc_.volume_time(), 0x01D9876543210000u);
  EXPECT_EQ(disc_.root().name, "");
  // The builder was given media before empty; the reader's order is sorted, not the order of
  // adding.
  EXPECT_EQ(Names(disc_.root()), (std::vector<std::string>{"default.xbe", "empty", "media"}));

  const Disc::Entry* xbe = disc_.Find("default.xbe");
  ASSERT_NE(xbe, nullptr);
  EXPECT_FALSE(xbe->directory);
  EXPECT_EQ(xbe->size, 5000u);
  EXPECT_EQ(xbe->offset % fixtures::kDiscSector, 0u);
  const Disc::Entry* empty = disc_.Find("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->directory);
  EXPECT_EQ(empty->size, 0u);
  EXPECT_TRUE(empty->children.empty());

  std::vector<unsigned char> out;
  ASSERT_TRUE(disc_.Load("media\\Intro.xmv", out));
  EXPECT_EQ(out, Pattern(70000, 2));
  // The same vector is used again after 70000 bytes, so Load has to replace what it holds, not add
  // to it.
  ASSERT_TRUE(disc_.Load("MEDIA\\SUB\\NOTES.TXT", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  EXPECT_FALSE(disc_.Load("media", out));
  EXPECT_FALSE(disc_.Load("nothing", out));
}

TEST_F(DiscTest, FullDiscImageReadsAtItsPartitionOffset) {
  ASSERT_EQ(Open(GameDisc(), true), "");
  EXPECT_EQ(disc_.partition_base(), kernel::kFullDiscPartitionBase);
  const Disc::Entry* intro = disc_.Find("media\\intro.xmv");
  ASSERT_NE(intro, nullptr);
  // Offsets of entries count from the start of the image, not of the partition, so they already
  // include the partition base.
  EXPECT_GT(intro->offset, kernel::kFullDiscPartitionBase);
  std::vector<unsigned char> out;
  ASSERT_TRUE(disc_.Load("media\\intro.xmv", out));
  EXPECT_EQ(out, Pattern(70000, 2));
}

TEST_F(DiscTest, ReadsAtOffsetsBeyondFourGigabytes) {
  ASSERT_EQ(Open(GameDisc(), true), "");
  // This offset does not fit in 32 bits; cut to them it would land at 0x40000123.
  constexpr uint64_t kFar = 0x140000123ull;  // 5 GB: the file stays sparse
  {
    // Opened for reading as well as writing, since writing alone would empty the image. The inner
    // scope closes the file, so the bytes are on disk before the reader, already open, looks for
    // them.
    std::fstream file(scratch_ / "game.iso", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(kFar));
    file.write("far away", 8);
  }
  char buffer[16] = {};
  EXPECT_EQ(disc_.ReadAt(kFar, buffer, 16), 8u);  // the end of the file cuts the read
  EXPECT_EQ(std::string(buffer, 8), "far away");
  EXPECT_EQ(disc_.ReadAt(kFar + 100, buffer, 16), 0u);
}

TEST_F(DiscTest, ImagesWithoutAValidDescriptorAreRefused) {
  std::string error;
  EXPECT_FALSE(disc_.Open(scratch_ / "missing.iso", error));
  EXPECT_EQ(error, "cannot open the file");

  Bytes partition = GameDisc().Partition();
  // The descriptor carries its magic at both ends, and both must match. One changed byte in the
  // second is enough to refuse the image.
  partition[fixtures::kDiscDescriptor + 0x7EC] = 'X';  // only the first magic left
  std::ofstream(scratch_ / "one-magic.iso", std::ios::binary)
      .write(reinterpret_cast<const char*>(partition.data()),
             static_cast<std::streamsize>(partition.size()));
  EXPECT_FALSE(disc_.Open(scratch_ / "one-magic.iso", error));
  EXPECT_EQ(error, "no Xbox disc image");

  // Cut inside the descriptor: a short read is no descriptor either.
  std::ofstream(scratch_ / "short.iso", std::ios::binary)
      .write(reinterpret_cast<const char*>(GameDisc().Partition().data()),
             fixtures::kDiscDescriptor + 100);
  // The image ends 100 bytes into the descriptor, and the message is the same as for a wrong
  // magic.
  EXPECT_FALSE(disc_.Open(scratch_ / "short.iso", error));
  EXPECT_EQ(error, "no Xbox disc image");
}

TEST_F(DiscTest, NamesSortCaseInsensitivelyWithPunctuationAfterLetters) {
  DiscBuilder builder;
  builder.Directory("Zeta").Directory("alpha").Directory("_x").File("alphabet", "").File("ALP", "");
  ASSERT_EQ(Open(builder), "");
  // "_" (0x5F) lies between the upper-case and the lower-case letters, so its place last shows
  // that names are compared in upper case. A name that begins another comes before it: ALP, alpha,
  // alphabet.
  EXPECT_EQ(Names(disc_.root()),
            (std::vector<std::string>{"ALP", "alpha", "alphabet", "Zeta", "_x"}));
}

TEST_F(DiscTest, EverySpellingOfOneFileFindsOneEntry) {
  ASSERT_EQ(Open(GameDisc()), "");
  const Disc::Entry* entry = disc_.Find("default.xbe");
  ASSERT_NE(entry, nullptr);
  // Empty and "." parts are dropped, and ".." at the root stays there. Comparing pointers proves
  // that each spelling reaches the same entry and not a copy.
  for (const char* path : {"\\default.xbe", "DEFAULT.XBE", ".\\default.xbe", "..\\default.xbe",
                           "media\\..\\default.xbe", "\\\\default.xbe"}) {
    EXPECT_EQ(disc_.Find(path), entry) << path;
  }
  // A path with no parts is the root itself.
  EXPECT_EQ(disc_.Find(std::vector<std::string>{}), &disc_.root());
  EXPECT_EQ(disc_.Find("default.xbe\\more"), nullptr);  // below a file
  EXPECT_EQ(disc_.Find("media/intro.xmv"), nullptr);    // '/' is no separator here
  EXPECT_EQ(disc_.Find("media\\missing"), nullptr);
  EXPECT_EQ(disc_.Find("default.xb"), nullptr);
}

TEST_F(DiscTest, ReadsStopAtTheEndOfTheFile) {
  ASSERT_EQ(Open(GameDisc()), "");
  const Disc::Entry& xbe = *disc_.Find("default.xbe");
  const Bytes expected = Pattern(5000, 1);
  unsigned char buffer[16];
  EXPECT_EQ(disc_.Read(xbe, 5000, buffer, 10), 0u);
  // The offset must be compared in 64 bits: cut to 32 it would be 0, and the read would return the
  // first 10 bytes.
  EXPECT_EQ(disc_.Read(xbe, 1ull << 40, buffer, 10), 0u);
  // Five bytes are left before 5000. The limit is the size of the file, not the end of its sector.
  ASSERT_EQ(disc_.Read(xbe, 4995, buffer, 10), 5u);
  EXPECT_EQ(std::memcmp(buffer, expected.data() + 4995, 5), 0);
  EXPECT_EQ(disc_.Read(*disc_.Find("media"), 0, buffer, 10), 0u);
}

TEST_F(DiscTest, ThreadsReadOneImageAtOnce) {
  ASSERT_EQ(Open(GameDisc(), true), "");
  const Disc::Entry& intro = *disc_.Find("media\\intro.xmv");
  const Bytes expected = Pattern(70000, 2);
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed; the counts are read only after
  // all the threads have joined.
  std::vector<int> failures(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<unsigned char> buffer(1000);
      for (int round = 0; round < 200; ++round) {
        // The offset is at most 68999, so a read of 1000 bytes ends inside the 70000 and must
        // always be complete. The factors spread the threads over different parts of the file.
        const unsigned offset = static_cast<unsigned>((round * 997 + t * 5003) % 69000);
        if (disc_.Read(intro, offset, buffer.data(), 1000) != 1000 ||
            std::memcmp(buffer.data(), expected.data() + offset, 1000) != 0) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// Joins the records without gaps. The links in a record count units of 4 bytes from the start of
// the table, so the sizes of the records before a target decide its number.
Bytes Records(std::initializer_list<Bytes> records) {
  Bytes table;
  for (const Bytes& r : records) table.insert(table.end(), r.begin(), r.end());
  return table;
}

// Each one-letter record takes 16 bytes: a at unit 0, the next at 4, 8, 12.
TEST_F(DiscTest, CyclesAndLinksPastTheEndAreSkipped) {
  DiscBuilder builder;
  // The first two arguments are the left and right links, and 0 means none. Although b is reached
  // twice and c points to itself, each name must be listed once.
  builder.RawTable("", Records({DirRecord(4, 4, 0, 0, 0, "a"),       // both links reach b
                                DirRecord(8, 0x7000, 0, 0, 0, "b"),  // right: past the end
                                DirRecord(8, 0, 0, 0, 0, "c")}));    // left: itself
  ASSERT_EQ(Open(builder), "");
  EXPECT_EQ(Names(disc_.root()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(DiscTest, FillerAndCutOffRecordsAreSkipped) {
  Bytes cut = DirRecord(0, 0, 0, 0, 0, "a-long-name");
  // A record has 14 bytes before its name, so 16 bytes keep only two of the eleven letters.
  cut.resize(16);  // the name runs past the end of the table
  DiscBuilder builder;
  // The left link leads to the filler at byte 16 and the right one to k at byte 32. A left link of
  // 0xFFFF marks filler, whose right link to x must not be followed either. The cut record at byte
  // 64 is dropped without losing k.
  builder.RawTable("", Records({DirRecord(4, 8, 0, 0, 0, "a"),
                                DirRecord(0xFFFF, 12, 0, 0, 0, "f"),  // filler: not an entry
                                DirRecord(0, 16, 0, 0, 0, "k"),       // to the cut record
                                DirRecord(0, 0, 0, 0, 0, "x"),        // reached only via filler
                                cut}));
  ASSERT_EQ(Open(builder), "");
  EXPECT_EQ(Names(disc_.root()), (std::vector<std::string>{"a", "k"}));
}

TEST_F(DiscTest, DirectoriesNestAtMostThirtyTwoLevels) {
  std::string path;
  // Makes "d1/d2/.../d32/", the deepest nesting that still opens. One folder more makes the whole
  // image fail instead of dropping just that branch.
  for (int i = 1; i <= 32; ++i) path += "d" + std::to_string(i) + "/";
  DiscBuilder deepest;
  deepest.File(path + "f", "x");
  ASSERT_EQ(Open(deepest), "");
  EXPECT_NE(disc_.Find(std::string_view("d1\\d2\\d3")), nullptr);

  DiscBuilder too_deep;
  too_deep.File(path + "d33/f", "x");
  EXPECT_EQ(Open(too_deep), "its folders cannot be read");
}

TEST_F(DiscTest, OversizedRootTableIsRefused) {
  Bytes partition = GameDisc().Partition();
  const uint32_t size = kernel::kDiscMaxTableSize + 1;
  // The descriptor keeps the size of the root table at 0x18. Its magics are intact, so the error
  // is about the folders and not about the image.
  std::memcpy(partition.data() + fixtures::kDiscDescriptor + 0x18, &size, 4);
  std::ofstream(scratch_ / "big.iso", std::ios::binary)
      .write(reinterpret_cast<const char*>(partition.data()),
             static_cast<std::streamsize>(partition.size()));
  std::string error;
  EXPECT_FALSE(disc_.Open(scratch_ / "big.iso", error));
  EXPECT_EQ(error, "its folders cannot be read");
}

// Tables that share sub-tables multiply the tree: 2^24 entries from 24
// sectors. The reader gives up instead of filling memory.
TEST_F(DiscTest, SharedTablesCannotMultiplyTheTreeWithoutBound) {
  Bytes partition = DiscBuilder().Partition();
  // Sectors 40 to 63 hold one table each and sector 64 the leaf. That is 24 nested folders, fewer
  // than the 32 allowed, so the depth limit cannot stop this tree; only a bound on its total can.
  constexpr uint32_t kFirst = 40, kLevels = 24;
  partition.resize((kFirst + kLevels + 1) * fixtures::kDiscSector);
  for (uint32_t level = 0; level < kLevels; ++level) {
    // Both entries point to the table in the next sector, so the number of folders to read doubles
    // at each level. The right link 4 leads from a to b, 16 bytes on.
    Bytes t = DirRecord(0, 4, kFirst + level + 1, 32, fixtures::kDiscDirectoryAttribute, "a");
    Bytes b = DirRecord(0, 0, kFirst + level + 1, 32, fixtures::kDiscDirectoryAttribute, "b");
    t.insert(t.end(), b.begin(), b.end());
    std::memcpy(partition.data() + (kFirst + level) * fixtures::kDiscSector, t.data(), t.size());
  }
  Bytes leaf = DirRecord(0, 0, 0, 0, 0, "file");
  std::memcpy(partition.data() + (kFirst + kLevels) * fixtures::kDiscSector, leaf.data(),
              leaf.size());
  const uint32_t root = kFirst, size = 32;
  // Makes sector 40 the root table, 32 bytes long: the sector number is at 0x14 and the size at
  // 0x18.
  std::memcpy(partition.data() + fixtures::kDiscDescriptor + 0x14, &root, 4);
  std::memcpy(partition.data() + fixtures::kDiscDescriptor + 0x18, &size, 4);
  std::ofstream(scratch_ / "fan.iso", std::ios::binary)
      .write(reinterpret_cast<const char*>(partition.data()),
             static_cast<std::streamsize>(partition.size()));
  std::string error;
  EXPECT_FALSE(disc_.Open(scratch_ / "fan.iso", error));
  EXPECT_EQ(error, "its folders cannot be read");
}

// A folder whose name is empty (a damaged record) is listed with what it
// holds, but no path spells it: its entries are not the root's.
TEST_F(DiscTest, ANamelessFolderKeepsItsEntriesOutOfTheRoot) {
  DiscBuilder builder;
  builder.File("q/b", "x").File("c", "y");
  Bytes partition = builder.Partition();
  // q's record in the root table (each of the two takes 16 bytes) gets a
  // name length of 0.
  const uint64_t root = fixtures::kDiscDescriptor + fixtures::kDiscSector;
  // Steps through the records looking for a name of length 1 (byte 13) that is "q" (byte 14), as
  // the test does not rely on which of the two comes first. The check after it fails the test
  // rather than patch a byte outside the table.
  uint64_t q = root;
  while (q < root + 32 && !(partition[q + 13] == 1 && partition[q + 14] == 'q')) q += 16;
  ASSERT_LT(q, root + 32);
  partition[q + 13] = 0;
  std::ofstream(scratch_ / "game.iso", std::ios::binary)
      .write(reinterpret_cast<const char*>(partition.data()),
             static_cast<std::streamsize>(partition.size()));
  std::string error;
  ASSERT_TRUE(disc_.Open(scratch_ / "game.iso", error)) << error;
  // The empty name sorts first, which is why the folder is child 0 below.
  ASSERT_EQ(Names(disc_.root()), (std::vector<std::string>{"", "c"}));
  const Disc::Entry& nameless = disc_.root().children[0];
  EXPECT_TRUE(nameless.directory);
  EXPECT_EQ(Names(nameless), (std::vector<std::string>{"b"}));
  EXPECT_NE(disc_.Find("c"), nullptr);
  EXPECT_EQ(disc_.Find("b"), nullptr);
  // A leading separator gives an empty first part. It must be dropped, not matched with the folder
  // whose name is empty, or this path would find b.
  EXPECT_EQ(disc_.Find("\\b"), nullptr);
}

// What an image must hold: its tables and the data of every file that has
// bytes. An empty file's or folder's sector means nothing, even one far past
// the end of the image.
TEST_F(DiscTest, TheDataEndIsTheLastTableOrFileByte) {
  // Both layouts are tried because the data end, like an entry's offset, counts from the start of
  // the image and so includes the partition base.
  for (const bool full : {false, true}) {
    ASSERT_EQ(Open(GameDisc(), full), "");
    const Disc::Entry& last = *disc_.Find("media\\sub\\notes.txt");  // laid out last
    EXPECT_EQ(disc_.data_end(), last.offset + last.size) << full;
  }
  const Bytes table =
      Records({DirRecord(4, 0, 0x7FFFFF, 0, 0, "a"),
               DirRecord(0, 0, 0x7FFFFF, 0, fixtures::kDiscDirectoryAttribute, "d")});
  DiscBuilder empty_ones;
  empty_ones.RawTable("", table);
  ASSERT_EQ(Open(empty_ones), "");
  EXPECT_EQ(Names(disc_.root()), (std::vector<std::string>{"a", "d"}));
  // Neither entry has any bytes, so the root table is the last thing the image must hold.
  EXPECT_EQ(disc_.data_end(), disc_.root().offset + disc_.root().size);
}

TEST(MountedDisc, MountReplacesTheEarlierDisc) {
  // Needs a process in which no disc is mounted yet, so a test that ran earlier in it must have
  // left none.
  EXPECT_EQ(kernel::MountedDisc(), nullptr);
  auto first = std::make_unique<Disc>();
  // Mounting takes ownership, so the raw pointer is kept only to compare addresses. It is not used
  // after the null mount below, which unmounts the disc.
  Disc* raw = first.get();
  kernel::MountDisc(std::move(first));
  EXPECT_EQ(kernel::MountedDisc(), raw);
  kernel::MountDisc(nullptr);
  EXPECT_EQ(kernel::MountedDisc(), nullptr);
}

}  // namespace
