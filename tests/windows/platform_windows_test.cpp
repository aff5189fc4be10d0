// The Windows process and file services, checked against the file system as
// std::filesystem (wide-character calls of its own) sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/zone_place.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows/long_path.h"
#include "platform/windows/win32.h"

namespace dayarc::platform {
namespace {

namespace fs = std::filesystem;

// Going through u8string makes the path constructor take the bytes as UTF-8; a plain narrow string
// would be read in the process's code page on Windows, and names such as Ω would be lost.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// The way back from PathOf. The generic form has forward slashes, so the result can be joined with
// "/" in Child without mixing separators.
std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Binary mode brings CR LF and 0x1A back unaltered. A file that cannot be opened reads as an empty
// string, so comparing with non-empty bytes still fails the test.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is closed when the function returns, so the bytes are in the file before the service
// under test touches it.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh folder whose own name needs more than one code page.
class PlatformWindowsTest : public ::testing::Test {
 protected:
  // The random number keeps runs that share a temporary folder apart, so that no test meets the
  // files of another run.
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / PathOf("dayarc Zürich Ω " + std::to_string(random()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    // Windows does not remove read-only files, and the DeleteFile test leaves one behind if it
    // fails, so write permission is given back before remove_all.
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }

  // Plain joining of strings, with no check or normalising: the tests of malformed names need
  // their broken bytes and embedded zeros to arrive as they are.
  std::string Child(const std::string& name) const { return Utf8Of(root_) + "/" + name; }

  fs::path root_;
};

// From ASCII to names that fit no single code page; the last has a character beyond U+FFFF, which
// takes two UTF-16 units (D83D DE00) for four UTF-8 bytes.
const char* const kNames[] = {
    "plain.bin",
    "Zürich Ω.bin",
    "日本語のファイル.bin",
    "outside the basic plane 😀.bin",
};

TEST_F(PlatformWindowsTest, CreatesWritesAndReadsFilesUnderTheirUnicodeNames) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string path = Child(name);
    // The explicit length carries the zero byte into the string; without it the literal would end
    // there, and neither the zero nor the Ctrl-Z after it would be tested.
    const std::string bytes = std::string("frame of ") + name + std::string("\r\n\0\x1a end", 7);

    const int fd = CreateNewFile(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteToFile(fd, bytes.data(), bytes.size()), bytes.size());
    EXPECT_TRUE(CloseFile(fd));

    // The name on disk is the UTF-16 form of the UTF-8 given, and binary mode
    // kept CR LF and the Ctrl-Z byte.
    EXPECT_TRUE(fs::exists(PathOf(path)));
    EXPECT_EQ(ReadAll(PathOf(path)), bytes);

    std::FILE* file = OpenFile(path, "rb");
    ASSERT_NE(file, nullptr);
    // One byte more than was written: fread returning exactly bytes.size() then also shows that
    // the file has nothing after them. The spare byte is cut off before the comparison.
    std::string read(bytes.size() + 1, '\0');
    EXPECT_EQ(std::fread(read.data(), 1, read.size(), file), bytes.size());
    std::fclose(file);
    read.resize(bytes.size());
    EXPECT_EQ(read, bytes);

    // Creation is exclusive: an existing name is never opened again.
    EXPECT_EQ(CreateNewFile(path), -1);
    // The refused creation must not have emptied the file on its way to failing.
    EXPECT_EQ(ReadAll(PathOf(path)), bytes);
  }
}

TEST_F(PlatformWindowsTest, OpenFileForWritingCreatesOrEmpties) {
  const std::string path = Child("Config Ω.ini");
  // Longer than the "new" written next, so that any old bytes left by opening without truncation
  // would show.
  WriteAll(PathOf(path), "a much longer old content");
  std::FILE* file = OpenFile(path, "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("new", file);
  std::fclose(file);
  EXPECT_EQ(ReadAll(PathOf(path)), "new");

  // Opening for writing creates the file but not the folders above it.
  EXPECT_EQ(OpenFile(Child("missing folder/Config.ini"), "wb"), nullptr);
  EXPECT_EQ(OpenFile(Child("not there.ini"), "rb"), nullptr);
}

TEST_F(PlatformWindowsTest, ReplaceFilePutsTheNewFileInPlaceOfALongerOne) {
  const std::string from = Child("Wallpaper.bmp.1234.tmp");
  const std::string to = Child("Wallpaper Ω.bmp");
  // 1000 bytes against the 9 of "new frame": copying over the old file without shortening it would
  // leave 991 bytes of 'o' behind.
  WriteAll(PathOf(to), std::string(1000, 'o'));
  WriteAll(PathOf(from), "new frame");

  EXPECT_TRUE(ReplaceFile(from, to));
  EXPECT_EQ(ReadAll(PathOf(to)), "new frame");
  EXPECT_FALSE(fs::exists(PathOf(from)));

  // Nothing to move: the target stays as it was.
  EXPECT_FALSE(ReplaceFile(from, to));
  EXPECT_EQ(ReadAll(PathOf(to)), "new frame");
}

// The result says whether the name is free of a file afterwards, not whether this call removed
// one; hence a missing file or folder counts as success, while a directory of that name does not.
TEST_F(PlatformWindowsTest, DeleteFile) {
  struct TCase {
    const char* label;
    const char* name;
    bool create;
    bool read_only;
    bool expected;
  };
  const TCase cases[] = {
      {"an ordinary file", "Wallpaper.bmp", true, false, true},
      {"a read-only file is made writable first", "read only Ω.bmp", true, true, true},
      {"a missing file is no error", "never written.bmp", false, false, true},
      {"a missing folder is no error", "no such folder/Wallpaper.bmp", false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = Child(c.name);
    if (c.create) {
      WriteAll(PathOf(path), "frame");
      // Of these permission bits Windows keeps only the read-only attribute, so taking all of them
      // away sets it.
      if (c.read_only) fs::permissions(PathOf(path), fs::perms::all, fs::perm_options::remove);
    }
    EXPECT_EQ(DeleteFile(path), c.expected);
    EXPECT_FALSE(fs::exists(PathOf(path)));
  }

  // A folder is not a file: it is neither removed nor reported gone.
  const std::string folder = Child("a folder");
  fs::create_directory(PathOf(folder));
  EXPECT_FALSE(DeleteFile(folder));
  EXPECT_TRUE(fs::is_directory(PathOf(folder)));
}

TEST_F(PlatformWindowsTest, PathsThatAreNotUtf8NameNoFile) {
  // C3 opens a two-byte sequence that 28 cannot continue, and ED A0 80 would encode the surrogate
  // U+D800, which UTF-8 forbids. The embedded zero would make a C call stop at "embedded" and act
  // on another file.
  const std::string bad[] = {
      Child("broken \xC3\x28 sequence.bin"),
      Child("lone surrogate \xED\xA0\x80.bin"),
      Child(std::string("embedded\0zero.bin", 18)),
      "",
  };
  for (const std::string& path : bad) {
    SCOPED_TRACE(path);
    EXPECT_EQ(OpenFile(path, "wb"), nullptr);
    EXPECT_EQ(CreateNewFile(path), -1);
    EXPECT_FALSE(DeleteFile(path));
    // The target is a good name here, so only the source can cause the refusal; the emptiness
    // check at the end also shows that target.bin was not made.
    EXPECT_FALSE(ReplaceFile(path, Child("target.bin")));
    EXPECT_FALSE(SetWorkingDirectory(path));
  }
  // No file appeared under a mangled or shortened name either.
  EXPECT_TRUE(fs::is_empty(root_));
}

// Saves TEMP before each test and puts it back after: the environment belongs to the whole
// process, so a changed value would reach the tests that run later.
class TemporaryVariableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied at once, because the pointer leads into the environment that Set is about to change.
    // had_ remembers whether there was a variable to restore at all.
    if (const wchar_t* value = _wgetenv(L"TEMP")) saved_ = value;
    had_ = _wgetenv(L"TEMP") != nullptr;
  }
  void TearDown() override { Set(had_ ? saved_.c_str() : nullptr); }

  // A null value means unset: the C library removes a variable when nothing follows the "=".
  static void Set(const wchar_t* value) {
    // The C library hands a change on to the process environment block,
    // where GetEnvironmentVariableW reads it.
    const std::wstring assignment = std::wstring(L"TEMP=") + (value ? value : L"");
    // A failure here leaves only Set, not the calling test, which goes on with the old value.
    ASSERT_EQ(_wputenv(assignment.c_str()), 0);
  }

  std::wstring saved_;
  bool had_ = false;
};

TEST_F(TemporaryVariableTest, ReadsTheVariableAsUtf8) {
  // 3 + 400 + 5 = 408 characters, past MAX_PATH (260), so a reader with a fixed buffer of that
  // size would cut it or fail.
  const std::wstring long_value = L"C:\\" + std::wstring(400, L'x') + L"\\Temp";
  struct TCase {
    const wchar_t* value;  // nullptr: unset
    std::string expected;
  };
  // The value is expected as it stands, converted only: backslashes stay, and a trailing one is
  // neither added nor removed.
  const TCase cases[] = {
      {L"C:\\Temp", "C:\\Temp"},
      {L"C:\\Users\\Zo\u00EB\\AppData\\Local\\Temp\\", "C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\Temp\\"},
      {L"\\\\server\\\u03A9\\", "\\\\server\\\xCE\xA9\\"},
      {L"D:\\\U0001F600", "D:\\\xF0\x9F\x98\x80"},
      {long_value.c_str(), std::string(long_value.begin(), long_value.end())},
      {nullptr, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.expected);
    Set(c.value);
    EXPECT_EQ(TemporaryDirectoryVariable(), c.expected);
  }
}

TEST(ProcessServicesTest, ProgramFilePathNamesThisProgramWithForwardSlashes) {
  const std::string path = ProgramFilePath();
  EXPECT_EQ(path.find('\\'), std::string::npos) << path;
  // Ties the test to the name of its executable; renaming the build target means changing this
  // line too.
  EXPECT_EQ(Utf8Of(PathOf(path).filename()), "platform_windows_test.exe");
  EXPECT_TRUE(fs::is_regular_file(PathOf(path))) << path;
}

// The key of the system's zone, the name CLDR's table of Windows zones
// knows it by: never a display name in the user's language.
TEST(ProcessServicesTest, TheTimeZoneIsTheKeyOfTheSystemsZone) {
  const TTimeZoneFacts facts = ReadTimeZoneFacts();
  DYNAMIC_TIME_ZONE_INFORMATION information{};
  ASSERT_NE(GetDynamicTimeZoneInformation(&information), TIME_ZONE_ID_INVALID);
  std::string ascii;
  // Narrowing unit by unit is enough as long as the key is ASCII; other characters would be
  // mangled and the comparison below would fail.
  for (const wchar_t* c = information.TimeZoneKeyName; *c; ++c) ascii.push_back(static_cast<char>(*c));
  EXPECT_FALSE(facts.WindowsKey.empty());
  EXPECT_EQ(facts.WindowsKey, ascii);
  // An empty result means that the table has no entry for the key, so this fails on a system whose
  // zone the table lacks.
  EXPECT_NE(ZoneOfWindowsKey(facts.WindowsKey), "") << facts.WindowsKey;
  EXPECT_FALSE(facts.TzSet);
  EXPECT_EQ(facts.LocaltimeLink, "");
}

TEST_F(PlatformWindowsTest, SetWorkingDirectoryAcceptsAUnicodeFolder) {
  // The working directory is shared by the whole process, and Windows will not remove a folder
  // that is a process's current one. It is therefore put back before TearDown deletes root_.
  const fs::path before = fs::current_path();
  const std::string folder = Child("Arbeitsverzeichnis ü");
  fs::create_directory(PathOf(folder));

  EXPECT_TRUE(SetWorkingDirectory(folder));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), PathOf(folder)));
  EXPECT_FALSE(SetWorkingDirectory(Child("missing")));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), PathOf(folder)));

  fs::current_path(before);
}

TEST(LongPathTest, LongAbsoluteNamesTakeTheExtendedFormAndShortOnesStay) {
  using windows_desktop::ExtendedPath;
  using windows_desktop::kExtendedFrom;
  // As long as the threshold itself, so each path holding it is long enough whatever the
  // constant's value.
  const std::wstring deep(kExtendedFrom, L'd');
  struct TCase {
    std::wstring path;
    std::wstring expected;
  };
  const TCase cases[] = {
      {L"C:/Temp/Wallpaper.bmp", L"C:\\Temp\\Wallpaper.bmp"},
      {L"relative/" + deep, L"relative\\" + deep},
      {L"C:/" + deep + L"/Wallpaper.bmp", L"\\\\?\\C:\\" + deep + L"\\Wallpaper.bmp"},
      // The system resolves nothing in the extended form: this does.
      {L"C:\\a\\.\\b\\..\\" + deep + L"\\\\x.bmp", L"\\\\?\\C:\\a\\" + deep + L"\\x.bmp"},
      {L"C:\\..\\" + deep, L"\\\\?\\C:\\" + deep},
      {L"//server/share/" + deep + L"/x.bmp", L"\\\\?\\UNC\\server\\share\\" + deep + L"\\x.bmp"},
      {L"\\\\?\\C:\\" + deep + L"\\x.bmp", L"\\\\?\\C:\\" + deep + L"\\x.bmp"},
      {L"C:/" + deep + L"/", L"\\\\?\\C:\\" + deep + L"\\"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.begin() + std::min<std::size_t>(c.path.size(), 40)));
    EXPECT_EQ(ExtendedPath(c.path), c.expected);
  }
}

TEST_F(PlatformWindowsTest, FilesUnderANameLongerThanMaxPathAreMadeReadReplacedAndDeleted) {
  // Folders of 200 units each: every name below is past MAX_PATH.
  std::string folder = Utf8Of(root_);
  // One level at a time, since CreateDirectoryW makes only the last folder of a path. The two
  // levels add 402 units to the root's name.
  for (int i = 0; i < 2; ++i) {
    folder += "/" + std::string(200, static_cast<char>('a' + i));
    ASSERT_TRUE(CreateDirectoryW(windows_desktop::FileCallPath(folder)->c_str(), nullptr)) << i;
  }
  const std::string file = folder + "/Wallpaper.bmp";
  const std::string fresh = file + ".0123456789abcdef.tmp";
  const int fd = CreateNewFile(fresh);
  ASSERT_GE(fd, 0) << LastErrorText();
  EXPECT_EQ(WriteToFile(fd, "BM", 2), 2u);
  EXPECT_TRUE(CloseFile(fd));
  EXPECT_TRUE(ReplaceFile(fresh, file)) << LastErrorText();
  EXPECT_TRUE(StampFile(file).has_value());
  EXPECT_FALSE(StampFile(fresh).has_value());
  std::string problem;
  // The fallback "?" differs from the expected content, so a failed read fails the comparison and
  // prints its problem instead of throwing.
  EXPECT_EQ(ReadSmallFile(file, 16, &problem).value_or("?"), "BM") << problem;
  std::FILE* log = OpenFile(folder + "/dayarc.log", "wb");
  ASSERT_NE(log, nullptr);
  std::fclose(log);
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_TRUE(DeleteFile(folder + "/dayarc.log"));
  EXPECT_FALSE(StampFile(file).has_value());
  // The folders go too, deepest first: the fixture's clean-up takes no
  // long names.
  for (int i = 0; i < 2; ++i) {
    // RemoveDirectoryW takes only empty folders, so both files had to be deleted first. Cutting at
    // the last slash then moves from the inner folder to its parent.
    EXPECT_TRUE(RemoveDirectoryW(windows_desktop::FileCallPath(folder)->c_str())) << i;
    folder.erase(folder.rfind('/'));
  }
}

class WallpaperFolderTest : public TemporaryVariableTest {
 protected:
  void SetUp() override {
    // TEMP is saved first, and base_ is chosen while it still has its original value.
    TemporaryVariableTest::SetUp();
    std::random_device random;
    base_ = fs::temp_directory_path() / ("dayarc folder " + std::to_string(random()));
    fs::create_directories(base_);
  }
  void TearDown() override {
    TemporaryVariableTest::TearDown();
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  fs::path base_;
};

TEST_F(WallpaperFolderTest, ATempTooDeepOrUnsetGivesWayToTheStateFolderAndAGoneOneIsMadeAgain) {
  // Asked for before TEMP is changed, as the folder that the fallback cases must arrive at.
  const TFolder state = StateFolder();
  ASSERT_TRUE(state.Problem.empty()) << state.Problem;

  // Gone (a clean-up deleted it): made again, and used.
  const fs::path gone = base_ / "gone" / "Temp";
  Set(gone.wstring().c_str());
  TFolder folder = WallpaperFolder();
  EXPECT_TRUE(folder.Problem.empty()) << folder.Problem;
  EXPECT_TRUE(fs::is_directory(gone));
  EXPECT_TRUE(fs::equivalent(PathOf(folder.Path), gone));

  // 250 characters: a frame's name beside it would be past what the
  // desktop's setting holds.
  std::wstring deep = base_.wstring();
  // One separator and the rest in 't' fill the path to 250: a base of 60 units gets 1 + 189. The
  // base must be shorter than 250, or the unsigned subtraction would wrap.
  deep += L"\\" + std::wstring(250 - deep.size() - 1, L't');
  ASSERT_EQ(deep.size(), 250u);
  struct TCase {
    const wchar_t* value;
    const char* said;
  };
  const TCase cases[] = {{deep.c_str(), "too deep"}, {nullptr, "TEMP is not set"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.said);
    Set(c.value);
    folder = WallpaperFolder();
    // Falling back is not a refusal: a usable folder comes back, and Problem names both the reason
    // and the folder taken instead.
    EXPECT_FALSE(folder.Refused);
    EXPECT_EQ(folder.Path, state.Path);
    EXPECT_NE(folder.Problem.find(c.said), std::string::npos) << folder.Problem;
    EXPECT_NE(folder.Problem.find(state.Path), std::string::npos) << folder.Problem;
  }
}

}  // namespace
}  // namespace dayarc::platform
