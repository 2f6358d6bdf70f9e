#include "camera_fixture.h"

#include <sstream>

bool AllBytesZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

TestPicture MakeTestPicture(int seed, uint32_t imageSize, uint32_t thumbnailSize) {
    TestPicture picture;
    picture.name = "PIC_" + std::to_string(1000 + seed) + ".JPG";
    picture.image.resize(imageSize);
    for (uint32_t i = 0; i < imageSize; ++i) picture.image[i] = static_cast<uint8_t>(i * 7 + seed * 31 + (i >> 8));
    picture.thumbnail.resize(thumbnailSize);
    for (uint32_t i = 0; i < thumbnailSize; ++i) picture.thumbnail[i] = static_cast<uint8_t>(255 - i - seed);
    picture.info = {};
    picture.info.size = imageSize;
    picture.info.time = {static_cast<WORD>(2000 + seed), 2, 0, 3, 4, 5, 6, 7};
    picture.info.attrWord0 = 0x100u + static_cast<uint32_t>(seed);
    picture.info.attrWord1 = 0x200u + static_cast<uint32_t>(seed);
    picture.info.attrWord2 = 0x300u + static_cast<uint32_t>(seed);
    return picture;
}

FILETIME AsFileTime(const SYSTEMTIME& time) {
    FILETIME converted = {};
    SystemTimeToFileTime(&time, &converted);
    return converted;
}

void CameraFixture::SetUp() {
    ASSERT_TRUE(plugin.Load()) << "Tessaly.tpx and DIGITACAM.dll must sit beside the test program";
    SimCam_Reset();
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    std::vector<TestPicture> three;
    for (int seed = 1; seed <= 3; ++seed) three.push_back(MakeTestPicture(seed));
    UsePictures(std::move(three));
}

void CameraFixture::TearDown() {
    SimCam_WaitIdle();
    if (connection != nullptr) Disconnect();
    plugin.Unload();
}

void CameraFixture::UsePictures(std::vector<TestPicture> chosen) {
    pictures = std::move(chosen);
    handles.clear();
    SimCam_ClearPictures();
    for (const TestPicture& picture : pictures) {
        SimPicture sim = {};
        sim.name = picture.name.c_str();
        sim.info = picture.info;
        sim.image = picture.image.data();
        sim.imageSize = static_cast<uint32_t>(picture.image.size());
        sim.thumbnail = picture.thumbnail.data();
        sim.thumbnailSize = static_cast<uint32_t>(picture.thumbnail.size());
        handles.push_back(SimCam_AddPicture(&sim));
    }
}

void CameraFixture::Connect() {
    DCP_ConnectParams params = {};
    ASSERT_EQ(plugin.Connect(&params, &connection), DCP_OK);
    ASSERT_NE(connection, nullptr);
    camera = SimCam_CameraHandle();
}

void CameraFixture::ConnectAndList() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(plugin.GetDirInfo(connection, "\\", &listing), DCP_OK);
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->count, static_cast<int32_t>(pictures.size()));
    ASSERT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
    ClearLog();
}

void CameraFixture::Disconnect() {
    DCP_Connection open = connection;
    connection = nullptr;
    EXPECT_EQ(plugin.Disconnect(open), DCP_OK);
}

void CameraFixture::DisconnectExpectingNothingLeft(const MallocSpy& spy) {
    SimCam_WaitIdle();
    Disconnect();
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
}

std::vector<std::string> CameraFixture::Log() { return SimCamLogLines(); }

void CameraFixture::ClearLog() { SimCam_ClearLog(); }

bool CameraFixture::IndexValid(int32_t index) {
    DCP_FileInfo* record = nullptr;
    const DCP_Status status = plugin.GetFileInfo(connection, index, 0, &record);
    if (record != nullptr) {
        EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
    }
    return status != DCP_BAD_PARAM;
}

bool CameraFixture::Logged(const std::string& prefix) {
    for (const std::string& line : Log())
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::string CameraFixture::Call(const char* operation, std::initializer_list<long long> arguments, long long result) {
    std::ostringstream line;
    line << operation << '(';
    const char* separator = "";
    for (long long argument : arguments) {
        line << separator << argument;
        separator = ", ";
    }
    line << ") -> " << result;
    return line.str();
}

void WatchedCameraFixture::SetUp() {
    ASSERT_NO_FATAL_FAILURE(CameraFixture::SetUp());
    spy = std::make_unique<MallocSpy>();
    ASSERT_TRUE(spy->Registered());
}

void WatchedCameraFixture::TearDown() {
    CameraFixture::TearDown();
    EXPECT_EQ(spy->LiveBlocks(), 0u) << "blocks left unreleased";
    EXPECT_EQ(spy->DoubleReleases(), 0u);
    spy.reset();
}
