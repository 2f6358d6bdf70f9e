// The soak's host: random calls of every camera and frame export of the real
// Tessaly.tpx with random, often hostile, arguments, against the simulated
// camera library set to misbehave, each call checked as it returns.
//
// After every call: the status is one that export may return and the one the
// arguments and the library's answers call for; an argument refused with
// DCP_BAD_PARAM reached no camera-library call and handed nothing over; every
// record handed over carries its producer's fixed values; picture indices are
// 1 to n and name the handles the listings and captures gave; the host's
// cursor and transfer record are as the host left them. Everything the
// host is given it holds for a while, checks again unchanged, and gives back
// in random order; at the end every task-allocator block handed over must
// have been released exactly once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera_model.h"
#include "dcp_plugin.h"
#include "malloc_spy.h"
#include "misbehaviour.h"
#include "plugin_under_test.h"
#include "sim_log.h"
#include "soak_random.h"

namespace soak {

class SoakDriver {
public:
    SoakDriver(const PluginUnderTest& plugin, MallocSpy& spy, uint32_t seed);

    // One export call, now and then preceded by a new misbehaviour of the
    // camera library, a change of the camera's pictures or a thumbnail the
    // host gives back.
    void Step();

    // The host gives back everything it holds and ends its connections; then
    // no block may be left and none released twice.
    void Finish();

private:
    struct HeldConnection {
        DCP_Connection handle;
        // The picture table as the host can know it: one entry per index,
        // with the handle the library named when the soak could see it.
        std::vector<std::optional<PictureHandle>> table;
    };
    struct HeldListing {
        DCP_DirInfo* listing;
        DCP_DirInfo header;
        std::vector<int32_t> indices;
        std::vector<DCP_FileInfo> entries;
        std::vector<std::string> names;
    };
    struct HeldRecord {
        DCP_FileInfo* record;
        DCP_FileInfo snapshot;
        std::string name;
    };

    // The export calls.
    void Init();
    void GetPlugInInfo();
    void GetError();
    void Connect();
    void Disconnect();
    void GetDirInfo();
    void FreeDirInfo();
    void GetFileInfo();
    void FreeFileInfo();
    void GetFile();
    void DeleteFile();
    void TakePicture();

    void ReleaseThumbnail();
    void DisconnectAt(std::size_t which);
    void FreeListingAt(std::size_t which);
    void FreeRecordAt(std::size_t which);

    // Runs one export call with the log cleared first; the camera-library
    // calls it made (notifications left out) come back, the whole log in `log`.
    template <typename Call>
    std::vector<LibraryCall> Run(Call call, std::vector<LibraryCall>* log = nullptr);

    // The connection a call names: one the host holds, with the size of its
    // table as the host knows it, or none (a null handle).
    struct Target {
        std::optional<std::size_t> which;  // index into connections_
        DCP_Connection handle = nullptr;
        int32_t count = 0;
    };
    // One download's arguments.
    struct Download {
        Target target;
        int32_t index = 0;
        bool nullTransfer = false;
        bool nullDestination = false;
        uint32_t kind = 0;  // 0-2 no progress function, 3-7 one that goes on, 8-9 one that stops

        bool HasProgressFn() const { return kind >= 3; }
        bool Stops() const { return kind >= 8; }
        bool Refused(const std::vector<HeldConnection>& connections) const;
    };

    // A held connection (index into connections_), or none for a null handle.
    std::optional<std::size_t> PickConnection();
    Target PickTarget();
    int32_t PickIndex(int32_t count);
    static bool ValidIndex(const HeldConnection& connection, int32_t index);
    // One of the things the host holds, at random.
    template <typename Held>
    std::size_t PickHeld(const std::vector<Held>& held) {
        return random_.Below(static_cast<uint32_t>(held.size()));
    }
    // A release export given null, now and then and whenever nothing is
    // held: refused, with no library call. False when it is not to be null.
    template <typename Handle>
    bool GaveNull(const char* what, std::size_t held, DCP_Status(__stdcall* release)(Handle) DCP_NOEXCEPT_TYPE);

    // Refusals of arguments: DCP_BAD_PARAM, and not one library call.
    void ExpectRefused(const char* what, DCP_Status status, const std::vector<LibraryCall>& calls);
    // A sound call: never DCP_BAD_PARAM, and within the export's statuses.
    void ExpectAnswered(const char* what, DCP_Status status, std::initializer_list<DCP_Status> allowed);
    // The library was asked about the handle the index names, where known.
    void ExpectPicture(const char* what, const HeldConnection& connection, int32_t index, const LibraryCall* call);

    void CheckDescriptor(const DCP_PlugInInfo* info);
    void CheckFileInfo(const HeldConnection& connection, int32_t index, int32_t flags, DCP_Status status,
                       const DCP_FileInfo& record, const std::vector<LibraryCall>& calls);
    void CheckThumbnailRead(const LibraryCall& info, const LibraryCall& read, DCP_Status status,
                            const DCP_FileInfo& record);

    // The download: arguments, the call (with the host's progress function
    // armed), then the checks; CheckRead gives the bytes of the destination
    // the download may have written (the picture's size on success, none on
    // failure). The destination has guard bytes on both sides.
    Download ChooseDownload();
    DCP_Status CallGetFile(const Download& download, std::vector<LibraryCall>* calls, std::vector<LibraryCall>* log,
                           bool* hadProgressFn);
    void CheckProgressRegistrationGone(const std::vector<LibraryCall>& calls);
    std::size_t CheckRead(const HeldConnection& connection, int32_t index, DCP_Status status,
                          const std::vector<LibraryCall>& calls);
    void CheckDelivered(const KnownPicture& known, std::size_t extent);
    void CheckDestinationBeyond(std::size_t extent);
    void CheckProgressReports(bool hadProgressFn, const std::vector<LibraryCall>& calls,
                              const std::vector<LibraryCall>& log);

    void CheckCaptureStart(const std::vector<LibraryCall>& calls);
    // Records the captured picture in the connection's table when it succeeded.
    void CheckCaptureRecord(HeldConnection& connection, DCP_Status status, const DCP_FileInfo* record,
                            const std::vector<LibraryCall>& calls);
    // A listing just handed over; returns the picture table it installed.
    std::vector<std::optional<PictureHandle>> CheckListing(const DCP_DirInfo* listing, DCP_Status status,
                                                           const std::vector<LibraryCall>& calls);
    void HoldListing(DCP_DirInfo* listing);
    void HoldRecord(DCP_FileInfo* record);
    void HoldThumbnail(void* thumbnail);
    void CheckConnectionsLive();

    const PluginUnderTest& plugin_;
    MallocSpy& spy_;
    Random random_;
    Misbehaviour misbehaviour_;
    CameraModel camera_;

    bool initialised_ = false;
    // Whether the allocator failed, as armed, during the last export call.
    bool allocationFailed_ = false;
    uint32_t initAfter_;
    uint64_t steps_ = 0;
    DCP_PlugInInfo* descriptor_ = nullptr;

    std::vector<HeldConnection> connections_;
    std::vector<HeldListing> listings_;
    std::vector<HeldRecord> records_;
    std::vector<void*> thumbnails_;
    std::vector<uint8_t> destination_;
    // The lie told in the last export call's read or listing, SIM_ACTION_NONE
    // when none was.
    int32_t readLie_ = SIM_ACTION_NONE;
    int32_t listLie_ = SIM_ACTION_NONE;
    // The host's transfer record; between downloads it holds what a host's
    // reused storage would, and no notification may read it then.
    DCP_FileTransfer transfer_ = {};
};

}  // namespace soak
