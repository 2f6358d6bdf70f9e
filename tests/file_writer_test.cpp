// The import's writers (import/file_writer.h) over pictures' files as the
// import writes them (PictureWrite, import_steps.h): several written and
// flushed at once, each renamed onto its name only after every earlier one
// has come out, and a failure that would come again for every later picture
// (here a folder that has gone) keeping every later file from coming out,
// however far its write had got. One picture's write is held until a later
// one's is done, so that the order matters every time, not when the threads
// happen to meet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "destination_file.h"
#include "file_writer.h"
#include "import_steps.h"
#include "picture_buffers.h"
#include "temporary_names.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 4;
constexpr int kWriters = 4;
// Long enough for any write of these files; only a writer that never runs
// the held picture's later one beside it waits this long.
constexpr DWORD kHoldMs = 20000;

// A picture's write as the import hands it over, which may wait for another
// picture's write to be done before its own begins, and may find its folder
// gone once written.
struct HeldWrite : PictureWrite {
    void Write() override {
        if (waitFor != nullptr && WaitForSingleObject(waitFor, kHoldMs) != WAIT_OBJECT_0) heldTooLong = true;
        PictureWrite::Write();
        if (!removeFolder.empty()) RemoveDirectoryW(removeFolder.c_str());
        SetEvent(written.Get());
    }
    common::UniqueHandle written{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE waitFor = nullptr;
    std::wstring removeFolder;
    bool heldTooLong = false;
};

struct OrderCase {
    const char* what;
    int held;         // its write waits until the next picture's is done
    int folderGone;   // its folder goes once its file is written, before the rename
    int savedBefore;  // the pictures 1 to this are saved; the next fails, the rest are not tried
};

std::ostream& operator<<(std::ostream& os, const OrderCase& row) { return os << row.what; }

class WriteOrderTest : public testing::TestWithParam<OrderCase> {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / (std::string("tessaly-writers-") + GetParam().what);
        fs::remove_all(root);
        for (int i = 1; i <= kPictures; ++i) fs::create_directories(FolderOf(i));
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path FolderOf(int picture) const { return root / std::to_string(picture); }
    fs::path FileOf(int picture) const { return FolderOf(picture) / (std::to_string(picture) + ".jpg"); }

    fs::path root;
};

bool Holds(const fs::path& path, const std::vector<char>& bytes) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()) == bytes;
}

TEST_P(WriteOrderTest, OnlyThePicturesBeforeTheFirstRepeatingFailureAreSaved) {
    const OrderCase& c = GetParam();
    TemporaryNames temporaries(nullptr, root.string());
    PictureBuffers buffers(kPictures, size_t{64} << 20);
    std::vector<std::vector<char>> bytes;
    std::vector<PictureBuffer> data(kPictures);
    std::vector<std::unique_ptr<DestinationFile>> files;
    std::vector<std::unique_ptr<HeldWrite>> writes;
    volatile LONG halted = 0;
    for (int i = 0; i < kPictures; ++i) {
        // The later pictures small, so that their writes end first.
        bytes.emplace_back(i + 1 == c.held ? size_t{8} << 20 : size_t{4096} * (i + 1), static_cast<char>('a' + i));
        ASSERT_TRUE(buffers.Take(bytes[i].size(), &data[i]));
        std::copy(bytes[i].begin(), bytes[i].end(), data[i].Data());
        files.emplace_back(new DestinationFile(FileOf(i + 1).string(), &temporaries));
        std::string why;
        ASSERT_EQ(files[i]->Prepare(false, &why), DestinationFile::Outcome::kDone) << why;
        writes.emplace_back(new HeldWrite);
        writes[i]->file = files[i].get();
        writes[i]->data = &data[i];
        writes[i]->halted = &halted;
        if (i + 1 == c.folderGone) writes[i]->removeFolder = FolderOf(i + 1).wstring();
    }
    writes[c.held - 1]->waitFor = writes[c.held]->written.Get();
    {
        FileWriter writer(kWriters);
        for (const std::unique_ptr<HeldWrite>& write : writes) writer.Submit(write.get());
        // The writer's end waits for every task.
    }
    EXPECT_FALSE(writes[c.held - 1]->heldTooLong) << "the later picture was not written beside the held one";
    EXPECT_EQ(halted, 1);
    for (int i = 1; i <= kPictures; ++i) {
        const HeldWrite& write = *writes[i - 1];
        SCOPED_TRACE("picture " + std::to_string(i));
        if (i <= c.savedBefore) {
            EXPECT_TRUE(write.ran);
            EXPECT_EQ(write.outcome, DestinationFile::Outcome::kDone) << write.why;
            EXPECT_TRUE(Holds(FileOf(i), bytes[i - 1]));
        } else if (i == c.savedBefore + 1) {
            EXPECT_TRUE(write.ran);
            EXPECT_EQ(write.outcome, DestinationFile::Outcome::kFailed);
            EXPECT_TRUE(FailureRepeats(*files[i - 1])) << write.why;
        } else {
            EXPECT_FALSE(write.ran) << "tried after an earlier picture's failure that stops the run";
            EXPECT_FALSE(fs::exists(FileOf(i))) << "saved after an earlier picture's failure that stops the run";
        }
    }
    files.clear();
    temporaries.RemoveFolder();
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_NE(entry.path().filename().string().rfind("~tessaly-", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteOrderTest,
                         testing::Values(
                             // The second picture's folder goes; the third was written meanwhile.
                             OrderCase{"an_earlier_failure_keeps_a_later_file_written_first_from_its_name", 2, 2, 1},
                             // The third picture's folder goes while the second is still being
                             // written: the second, earlier, is saved all the same.
                             OrderCase{"a_later_failure_leaves_an_earlier_file_be", 2, 3, 2}),
                         [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.what); });

}  // namespace
