// Packages: building from memory and from a game disc, refusals, entries,
// link chains, resolution and dependency loading.
#include <functional>
#include <map>

#include "runtime/app/log.h"
#include "runtime/kernel/guest_strings.h"
#include "tests/game-resources/package_fixture.h"

namespace {

using testing_resources::Bytes;
using testing_resources::Image;
using testing_resources::PackageTest;
namespace pk = game::resources::package;

// Overwrites four bytes of a finished image in place, in host byte order and with no bounds check,
// so at + 4 must not pass the end. The tests use it to break one field after the layout is
// settled; changing the Image instead would move the tables along with it.
void Put32(Bytes& bytes, size_t at, uint32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

// data: [0] = 8 relocated, [4] the first link location; "main" at 0, a link
// "other:thing".
Image Sample() {
  // The word at 12 is there only to stretch the data to 16 bytes. The full image is then 32 header
  // bytes, 16 of data, 4 + 8 + 8 of tables and 17 of strings, 85 in all. The refusal cases below
  // patch fixed offsets, so any change here moves every one of them.
  Image image;
  image.Put32(0, 8);
  image.Put32(4, pk::kEndOfChain);
  image.Put32(12, 0);
  image.relocations = {0};
  image.names = {{0, "main"}};
  image.links = {{4, "other:thing"}};
  return image;
}

TEST_F(PackageTest, RefusesBadImagesAndFreesWhatItAllocated) {
  // Sample(): D = 16, tables at 48 (relocation), 52 (name), 60 (link),
  // strings from 68: "main\0other:thing\0".
  struct Case {
    // Shown by SCOPED_TRACE, so that a failure inside the loop says which case it belongs to.
    const char* what;
    std::function<Bytes()> bytes;
    // Whether the refusal is expected to leave a log line and a stored reason. Only the image that
    // is nothing but a header is turned down silently.
    bool logged;
  };
  const Case cases[] = {
      {"header only",
       [] {
         Bytes b = Sample().Bytes_();
         // Cut to the 32 header bytes, with the total made to agree, so the size check passes and
         // only the lack of contents is left to refuse.
         b.resize(32);
         Put32(b, 0, 32);
         return b;
       },
       false},
      {"total is not the size",
       [] {
         Bytes b = Sample().Bytes_();
         Put32(b, 0, static_cast<uint32_t>(b.size() + 1));
         return b;
       },
       true},
      {"data past the image",
       [] {
         Bytes b = Sample().Bytes_();
         // The data starts after the 32-byte header, so a data size equal to the whole image, 85,
         // must run 32 bytes past its end.
         Put32(b, 4, static_cast<uint32_t>(b.size()));
         return b;
       },
       true},
      {"a table past the image",
       [] {
         Bytes b = Sample().Bytes_();
         Put32(b, 16, 5);
         return b;
       },
       true},
      {"relocation whose word passes the data",
       [] {
         Bytes b = Sample().Bytes_();
         // The data is 16 bytes long and a relocated word takes four, so 12 is the last offset
         // that fits; 13 + 4 = 17 passes the end by one byte.
         Put32(b, 48, 13);
         return b;
       },
       true},
      {"name outside the strings",
       [] {
         Bytes b = Sample().Bytes_();
         // Offset 56 is the second word of the name entry at 52, its string offset. The strings
         // are 5 + 12 = 17 bytes long, so 16 is the last valid offset and 17 the first one
         // outside.
         Put32(b, 56, 17);
         return b;
       },
       true},
      {"link string without its terminator",
       [] {
         Image image = Sample();
         // The two extra bytes follow the 17 ordinary string bytes and have no zero after them.
         // The link's string offset at 64 is then pointed at 17, so the string starts inside the
         // table but runs to its end without a terminator.
         image.extra_strings = {'x', 'y'};
         Bytes b = image.Bytes_();
         Put32(b, 64, 17);
         return b;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log only grows, so its length is noted first and only the text added by this case is
    // searched. The flush has to come before that search, or the line might not have reached the
    // text yet.
    const size_t log_before = harness::LogText().size();
    EXPECT_EQ(Build("bad", c.bytes()), 0u);
    // A refusal may come after some blocks have been allocated; the free total must be back at its
    // starting value whatever the stage.
    EXPECT_EQ(FreeBytes(), free_at_start_);
    logx::Flush();
    EXPECT_EQ(harness::LogText().substr(log_before).find("package bad") != std::string::npos,
              c.logged);
    // What the resource cache names when it ends the game over the file.
    EXPECT_EQ(game::resources::LastPackageRefusal().empty(), !c.logged);
  }
  // The same image unchanged builds.
  EXPECT_NE(Build("good", Sample()), 0u);
  // The last case in the table leaves a reason behind, so an empty one here shows that a
  // successful build clears it.
  EXPECT_EQ(game::resources::LastPackageRefusal(), "");
}

// The smallest image that builds: an all-zero header apart from its total of 33, no data, no
// tables and a single string byte.
TEST_F(PackageTest, AnImageOfOneStringByteHasOnlyItsDataAllocationAndThatByte) {
  Bytes bytes(33, 0);
  Put32(bytes, 0, 33);
  bytes[32] = 'z';
  const uint32_t package = Build("tiny", bytes);
  ASSERT_NE(package, 0u);
  const uint32_t block = Field(package, pk::kDataBlock);
  // The 127 spare bytes leave room to move the data up to a 128-byte boundary wherever the block
  // begins. With no data the sum is 127 + 32 = 159, which rounds up to 160.
  EXPECT_EQ(BlockSize(block), (127u + 32 + 31) & ~31u);
  EXPECT_EQ(Field(package, pk::kData), (block + 127) & ~127u);
  // An empty table gets a null pointer, not the address where it would have started, so code that
  // reads a table must look at its count or pointer first.
  EXPECT_EQ(Field(package, pk::kRelocations), 0u);
  EXPECT_EQ(Field(package, pk::kNames), 0u);
  EXPECT_EQ(Field(package, pk::kLinks), 0u);
  EXPECT_EQ(guest::Read8(Field(package, pk::kStrings)), 'z');
  EXPECT_EQ(kernel::ReadCString(Field(package, pk::kName), 64), "tiny");
  Release(package);
  EXPECT_EQ(FreeBytes(), free_at_start_);
}

// Covers relocation, lookup by entry name and lookup by link index on one valid package. The data
// is 24 bytes, since the highest word is at 20.
TEST_F(PackageTest, BuildRelocatesAndFindsEntriesAndLinkNames) {
  Image image;
  image.Put32(0, 16);
  image.Put32(4, 20);
  image.Put32(20, 0);
  image.relocations = {0, 4};
  image.names = {{16, "main"}, {8, ""}};
  image.links = {{pk::kEndOfChain, "a"}, {12, "b:x"}};
  const uint32_t package = Build("p", image);
  ASSERT_NE(package, 0u);
  const uint32_t data = Field(package, pk::kData);
  EXPECT_EQ(data % 128, 0u);
  EXPECT_EQ(Field(package, pk::kTotal), image.Bytes_().size());
  // A relocated word holds an offset into the data and becomes an address: the stored 16 turns
  // into data + 16 and the stored 20 into data + 20.
  EXPECT_EQ(DataWord(package, 0), data + 16);
  EXPECT_EQ(DataWord(package, 4), data + 20);

  EXPECT_EQ(CallCdecl(sub_00011A40, {package, Text("main")}), data + 16);
  // The empty string is an ordinary entry name and must be found like any other. Matching is by
  // exact case, so "Main" gives 0 although "main" exists.
  EXPECT_EQ(CallCdecl(sub_00011A40, {package, Text("")}), data + 8);
  EXPECT_EQ(CallCdecl(sub_00011A40, {package, Text("Main")}), 0u);

  // There are two links, so the valid indexes are 0 and 1. Both the first index past the end and
  // 0xFFFFFFFF, which is -1 when signed, must give 0.
  EXPECT_EQ(CallCdecl(sub_00011AC0, {package, 0xFFFFFFFF}), 0u);
  EXPECT_EQ(CallCdecl(sub_00011AC0, {package, 2}), 0u);
  EXPECT_EQ(kernel::ReadCString(CallCdecl(sub_00011AC0, {package, 1}), 64), "b:x");

  Release(package);
  // Releasing a null package must do nothing, and the free total checked next would show it if it
  // did.
  Release(0);
  EXPECT_EQ(FreeBytes(), free_at_start_);
}

TEST_F(PackageTest, PatchingWalksEachChainOnlyWhileItsWordsLieInTheData) {
  // D = 32. Chains: 0 -> 8 -> 32 (= D, ends); 16 -> 29 (past D - 4, ends);
  // 24 -> 24 (a loop, ended after D / 4 locations); one with no location.
  Image image;
  image.Put32(0, 8);
  image.Put32(8, 32);
  image.Put32(16, 29);
  image.Put32(24, 24);
  // A guard for the chain that ends in 29. A four-byte write there would cover bytes 29 to 32 and
  // so spoil both this word and the one just after the data.
  image.Put32(28, 0x11111111);
  image.links = {{0, "a"}, {16, "b"}, {24, "c"}, {pk::kEndOfChain, "d"}};
  const uint32_t package = Build("p", image);
  ASSERT_NE(package, 0u);
  const uint32_t data = Field(package, pk::kData);
  // Set after the build because it lies outside the image's data, at the offset where the first
  // chain's last word points. It must survive the patching.
  guest::Write32(data + 32, 0x22222222);
  // The last name matches no link, so that call must change nothing. The value 0xABCD0000 is
  // itself far past the data, so it cannot pass for a further location.
  for (const char* link : {"a", "b", "c", "d", "nothing"})
    CallCdecl(sub_00011AE0, {package, Text(link), 0xABCD0000});
  EXPECT_EQ(DataWord(package, 0), 0xABCD0000u);
  EXPECT_EQ(DataWord(package, 8), 0xABCD0000u);
  EXPECT_EQ(DataWord(package, 16), 0xABCD0000u);
  EXPECT_EQ(DataWord(package, 24), 0xABCD0000u);
  EXPECT_EQ(DataWord(package, 28), 0x11111111u);
  EXPECT_EQ(DataWord(package, 32), 0x22222222u);
}

TEST_F(PackageTest, ResolvingPatchesEntriesDataBlocksAndMissingEntries) {
  Image a;
  // Every word ends its chain at once, so each of the five links patches exactly one word and the
  // results can be told apart.
  for (uint32_t at = 0; at < 20; at += 4) a.Put32(at, pk::kEndOfChain);
  // One link for each form of target: a named entry, the package alone (its data block), the
  // empty-named entry, a package that is not loaded, and a loaded package without that entry.
  a.links = {{0, "B:x"}, {4, "B"}, {8, "B:"}, {12, "C:y"}, {16, "B:missing"}};
  Image b;
  b.Put32(12, 0);
  b.names = {{4, "x"}, {8, ""}};
  const uint32_t pa = Build("A", a);
  const uint32_t pb = Build("B", b);
  // The first call passes 0 as its second argument and reaches B through A's own next field. The
  // later call passes pb instead, and A2's next field is not set by the test.
  guest::Write32(pa + pk::kNext, pb);
  CallCdecl(sub_00011DF0, {pa, 0});
  const uint32_t b_data = Field(pb, pk::kData);
  EXPECT_EQ(DataWord(pa, 0), b_data + 4);
  EXPECT_EQ(DataWord(pa, 4), b_data);
  EXPECT_EQ(DataWord(pa, 8), b_data + 8);
  // An absent package leaves the location as it was, so its chain is still there to be patched
  // later. A present package without the entry writes 0, which uses the chain up.
  EXPECT_EQ(DataWord(pa, 12), pk::kEndOfChain);
  EXPECT_EQ(DataWord(pa, 16), 0u);

  // Two targets of one name: the last one's value stays.
  Image a2;
  a2.Put32(0, pk::kEndOfChain);
  a2.links = {{0, "B:x"}};
  Image b2;
  b2.Put32(12, 0);
  // The entry sits at 12 here and at 4 in the first B, so the expected address can only come from
  // the second package.
  b2.names = {{12, "x"}};
  const uint32_t pa2 = Build("A2", a2);
  const uint32_t pb2 = Build("B", b2);
  guest::Write32(pb + pk::kNext, pb2);
  CallCdecl(sub_00011DF0, {pa2, pb});
  EXPECT_EQ(DataWord(pa2, 0), Field(pb2, pk::kData) + 12);
}

// What the fake loader was asked for, in order, with the second argument it was given, and the
// packages it hands out by name. A name absent from the map stands for a load that fails.
struct LoaderLog {
  std::vector<std::pair<std::string, uint32_t>> calls;
  std::map<std::string, uint32_t> packages;
};
// The registered lambda captures nothing, so it reaches the log through this function-local
// static. That also makes the contents outlive a test, hence the reset at the start.
LoaderLog& Loader() {
  static LoaderLog s_log;
  return s_log;
}
constexpr uint32_t kFakeLoader = 0x000F0000;

TEST_F(PackageTest, DependenciesLoadDepthFirstOnceEachAndNotWhenPresent) {
  Loader() = {};  // nothing from an earlier run of this test
  RegisterGuest(kFakeLoader, [](X86Context& ctx, uint8_t*) {
    // The limit is above 1024 so that the longest link name, if it were ever passed on, would be
    // recorded whole.
    const std::string name = kernel::ReadCString(guest::Arg(ctx, 0), 1100);
    Loader().calls.push_back({name, guest::Arg(ctx, 1)});
    auto it = Loader().packages.find(name);
    ctx.eax = it == Loader().packages.end() ? 0 : it->second;
    guest::Return(ctx);
  });
  Image m;
  m.Put32(0, 0);
  // P is named twice, M is the package itself, Q has no package at first and the last name is 1024
  // characters long. Only P and Q should be requested on M's behalf; R is requested because P
  // links to it.
  m.links = {{pk::kEndOfChain, "P:a"},
             {pk::kEndOfChain, "Q"},
             {pk::kEndOfChain, "M:self"},
             {pk::kEndOfChain, "P:b"},
             {pk::kEndOfChain, std::string(1024, 'L')}};
  Image p;
  p.Put32(0, 0);
  p.links = {{pk::kEndOfChain, "R:c"}};
  Image r;
  r.Put32(0, 0);
  const uint32_t pm = Build("M", m);
  Loader().packages["P"] = Build("P", p);
  Loader().packages["R"] = Build("R", r);
  // A junk next pointer: the loader must write the field itself when it appends R, or the end of
  // the list would lead to 0xDEAD.
  guest::Write32(Loader().packages["R"] + pk::kNext, 0xDEAD);

  CallCdecl(sub_00012140, {pm, 0, kFakeLoader, 7});
  using Call = std::pair<std::string, uint32_t>;
  // R comes before Q because P's own links are followed as soon as P is loaded. The 7 is the last
  // argument of the call, handed on unchanged to the loader.
  EXPECT_EQ(Loader().calls, (std::vector<Call>{{"P", 7}, {"R", 7}, {"Q", 7}}));
  EXPECT_EQ(Field(pm, pk::kNext), Loader().packages["P"]);
  EXPECT_EQ(Field(Loader().packages["P"], pk::kNext), Loader().packages["R"]);
  EXPECT_EQ(Field(Loader().packages["R"], pk::kNext), 0u);

  Loader().calls.clear();
  // Q can now be loaded. P and R are already in M's list, so the first of the two calls asks only
  // for Q and the second asks for nothing. Q's own link to R adds no request either.
  Loader().packages["Q"] = Build("Q", r);
  CallCdecl(sub_00012140, {pm, 0, kFakeLoader, 7});
  CallCdecl(sub_00012140, {pm, 0, kFakeLoader, 7});
  EXPECT_EQ(Loader().calls, (std::vector<Call>{{"Q", 7}}));
}

TEST_F(PackageTest, LoadingFromTheDiscGivesWhatBuildingTheSameBytesGives) {
  Image image;
  // Each word gets a value of its own (word 8 holds 25, word 12 holds 37), so a misplaced or
  // shifted read shows up at a particular offset.
  for (uint32_t at = 0; at < 200; at += 4) image.Put32(at, at * 3 + 1);
  image.Put32(0, 100);
  image.Put32(40, 4);
  image.relocations = {0, 40};
  image.names = {{100, "main"}, {8, "second"}};
  image.links = {{12, "x:y"}};
  const Bytes bytes = image.Bytes_();
  Bytes short_total = bytes;
  // The stored total is one byte less than the file, which must be refused just like a total that
  // is too large.
  Put32(short_total, 0, static_cast<uint32_t>(bytes.size() - 1));
  fixtures::DiscBuilder game = SmallGame();
  game.File("pkg/main.dat", bytes).File("pkg/short.dat", short_total);
  MountGame(game);
  FakeFileWrappers();

  const uint32_t built = Build("d:\\pkg\\main.dat", bytes);
  ASSERT_NE(built, 0u);
  for (X86Function loader : {sub_00011F10, sub_00012130}) {
    const uint32_t loaded = CallCdecl(loader, {Text("d:\\pkg\\main.dat"), 0});
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(Opens(), 0);
    // Only these 32 bytes can be compared outright. The two packages live at different addresses,
    // so their data and tables are compared by what the pointers lead to.
    EXPECT_EQ(0, std::memcmp(guest::Host(loaded), guest::Host(built), 32));
    for (uint32_t at = 0; at < 200; at += 4) {
      const bool relocated = at == 0 || at == 40;
      // Relocated words contain each package's own data address, so that base is taken off before
      // comparing: word 0 comes back to 100 and word 40 to 4 in both.
      EXPECT_EQ(DataWord(loaded, at) - (relocated ? Field(loaded, pk::kData) : 0),
                DataWord(built, at) - (relocated ? Field(built, pk::kData) : 0))
          << at;
    }
    // The sizes follow from the image: two relocations of 4 bytes, two names of 8, one link of 8,
    // and strings of 5 + 7 + 4 = 16 bytes.
    for (auto [field, size] : {std::pair{pk::kRelocations, 8u},
                               {pk::kNames, 16u},
                               {pk::kLinks, 8u},
                               {pk::kStrings, 16u}}) {
      EXPECT_EQ(
          0, std::memcmp(guest::Host(Field(loaded, field)), guest::Host(Field(built, field)), size))
          << field;
    }
    EXPECT_EQ(kernel::ReadCString(Field(loaded, pk::kName), 64), "d:\\pkg\\main.dat");
    EXPECT_EQ(CallCdecl(sub_00011A40, {loaded, Text("second")}), Field(loaded, pk::kData) + 8);
    Release(loaded);
  }
  Release(built);
  EXPECT_EQ(FreeBytes(), free_at_start_);

  // One file exists with a wrong total and the other is not on the disc. Both must give 0 and
  // leave the heap as it was.
  for (const char* name : {"d:\\pkg\\short.dat", "d:\\pkg\\none.dat"}) {
    EXPECT_EQ(CallCdecl(sub_00011F10, {Text(name), 0}), 0u) << name;
    EXPECT_EQ(Opens(), 0);
    EXPECT_EQ(FreeBytes(), free_at_start_);
  }
}

}  // namespace
