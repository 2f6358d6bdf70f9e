#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "interruption.h"
#include "picture_record_owner.h"
#include "picture_text.h"

int RunCapture(const PluginModule& module, const Args& args) {
    int count = 1;
    if (args.size() > 1 || (args.size() == 1 && (!ParseInt32(args[0], &count) || count < 1)))
        return UsageError("capture takes an optional number of pictures to take (1 or more)");
    CameraSession session(module);
    // List first, so that the new pictures' indices follow the camera's own.
    Listing listing(session, session.OpenAndList());
    if (Interrupted()) return kExitInterrupted;
    if (!listing) return kExitFailed;

    // Ctrl+C lets the capture in hand finish (it may wait for the camera)
    // and takes no more.
    for (int i = 0; i < count && !Interrupted(); ++i) {
        DCP_CaptureResult result = {};
        const DCP_Status status = module->TakePicture(session.Handle(), &result);
        PictureRecord record(module);
        *record.Receive() = result.record;
        if (status != DCP_OK) {
            session.Report("the camera did not take the picture", status);
            return kExitFailed;
        }
        Out("Took picture %ld:\n", static_cast<long>(result.index));
        PrintPictureRecord(*record.Get());
    }
    return session.Close() ? kExitOk : kExitFailed;
}
