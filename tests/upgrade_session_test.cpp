// SPDX-License-Identifier: GPL-3.0-or-later
#include "cameras/upgrade_session.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/packet_header.h"
#include "protocol/text_field.h"
#include "res/string_table.h"
#include "tests/test_sockets.h"
#include "tools/fakecam/upgrade_listener.h"

namespace vantrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fakecam::UpgradeFault;

// Notes what the session tells, in order.
class RecordingView : public IUpgradeView {
  public:
    // The strings pushed here are what the tests compare against: "show" marks the start of the
    // upload, so a run that fails before sending any chunk records only its "message" entry.
    void UploadStarted() override { events.push_back("show"); }
    void UploadProgress(int percent) override { progress.push_back(percent); }
    // The message id becomes part of the event string so that one vector comparison checks both
    // order and id; the reason text is kept apart for tests that check its wording.
    void UploadFailed(int messageId, const std::string& why) override {
        events.push_back("message " + std::to_string(messageId));
        reason = why;
    }
    // The delivery is optional so a test can tell a finished upload, which sets it, from one that
    // never reached this call.
    void UploadFinished(Delivery how) override {
        events.push_back("ok");
        delivery = how;
    }
    std::vector<std::string> events;
    std::vector<int> progress;
    std::string reason;
    std::optional<Delivery> delivery;
};

// Sockets and files the process holds open.
int OpenDescriptors() {
#ifdef _WIN32
    // On Windows this counts every handle the process owns, not only sockets and files. If the
    // call fails, the count stays 0, and DescriptorsCounted then turns the leak checks off.
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return static_cast<int>(handles);
#else
    int count = 0;
    // The directory iterator holds its own descriptor while it lists the directory, but every call
    // counts the same way, so only the difference between two counts is meaningful.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
#endif
}

// Platform skip: Wine does not count a process's handles (its
// GetProcessHandleCount gives 0), so there the leak checks cannot run.
bool DescriptorsCounted() {
    return OpenDescriptors() > 0;
}

// The id and password match what the simulated camera expects. The port is stored in network byte
// order, so callers pass a host-order port and tests that reuse a record's port convert it back
// with ntohs.
CameraRecord Camera(std::uint16_t port) {
    CameraRecord camera{};
    StoreFieldText(camera.id, "CAM1");
    StoreFieldText(camera.password, "secret");
    camera.ip = test::LoopbackAddress();
    camera.httpPort = htons(port);
    return camera;
}

// Each byte gets (i * 31 + 7) truncated to 8 bits, so a dropped, repeated or reordered chunk
// changes the bytes the camera received. The mark then overwrites bytes from offset on and is
// clipped at size: ImageBytes(4) is exactly "BNEG".
Bytes ImageBytes(std::size_t size, const char* mark = "BNEG", std::size_t offset = 0) {
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) {
        image[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    for (std::size_t i = 0; mark[i] != '\0' && offset + i < size; ++i) {
        image[offset + i] = static_cast<std::uint8_t>(mark[i]);
    }
    return image;
}

class UpgradeSessionTest : public ::testing::Test {
  protected:
    // Also called between the rows of the fault test to restart the camera. It therefore joins
    // only a running thread and must cope with a file that was never written.
    void TearDown() override {
        m_stop = true;
        if (m_serving.joinable()) {
            m_serving.join();
        }
        std::filesystem::remove(m_path);
    }

    // A simulated camera on a free loopback port with the given fault.
    CameraRecord StartCamera(UpgradeFault fault = UpgradeFault::None) {
        // keepImage lets WaitForUpload hand back the bytes, chunk flags and lengths the camera
        // received.
        fakecam::UpgradeOptions options;
        options.bindAddress = test::LoopbackAddress();
        options.fault = fault;
        options.keepImage = true;
        // The listener gets a record with port 0 and the same id and password. The session's
        // record is built from Port() only after Open has bound the socket.
        m_listener = std::make_unique<fakecam::CUpgradeListener>(Camera(0), options, m_log.get());
        EXPECT_TRUE(m_listener->Open());
        // The serving thread loops until TearDown sets m_stop; the listener holds a reference to
        // that flag, so it must outlive the thread.
        m_serving = std::thread([this] { m_listener->Run(m_stop); });
        return Camera(m_listener->Port());
    }

    // The temporary ofstream is destroyed at the end of its full expression, which flushes and
    // closes the file before it is reopened for reading.
    std::ifstream WriteImage(const Bytes& bytes) {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return std::ifstream(m_path, std::ios::binary);
    }

    // Runs a session and checks that it leaves no descriptor open.
    void Run(const Bytes& image, ImageKind kind, const CameraRecord& camera) {
        // Taken before WriteImage opens the stream. The session takes the stream, so the counts
        // match only if the session closes the image as well as its socket.
        const int before = OpenDescriptors();
        RunUpgradeSession(WriteImage(image), kind, camera, view);
        if (DescriptorsCounted()) {
            EXPECT_EQ(before, DescriptorsSettledAt(before))
                << "a socket or the image was left open";
        }
    }

    // The open descriptors once the camera's side of a connection, which
    // closes a moment after the session's, has had up to 10 s to go (a
    // loaded machine may take its time).
    static int DescriptorsSettledAt(int expected) {
        // At most 1000 waits of 10 ms, so 10 s. The final count is returned even if it is still
        // high, so the caller's EXPECT_EQ shows the figure.
        for (int i = 0; i < 1000 && OpenDescriptors() > expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return OpenDescriptors();
    }

    // One file per test, so that suites run side by side do not share it.
    std::string m_path = ::testing::TempDir() + "vantrel_image_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    // Log output from the listener is written to a null device and closed by fclose when the
    // fixture is destroyed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_log{std::fopen("/dev/null", "w"),
                                                          &std::fclose};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<fakecam::CUpgradeListener> m_listener;
    std::thread m_serving;
    // Tests reset it between runs by assigning a fresh RecordingView.
    RecordingView view;
};

// A 4-byte image fits in one chunk, so that chunk carries only the last flag and the bar jumps
// straight to 100.
TEST_F(UpgradeSessionTest, SendsAFourByteSystemImageAsOneLastChunk) {
    const CameraRecord camera = StartCamera();
    Run(ImageBytes(4), ImageKind::System, camera);
    EXPECT_EQ((std::vector<std::string>{"show", "ok"}), view.events);
    EXPECT_EQ(std::vector<int>{100}, view.progress);
    const auto upload = m_listener->WaitForUpload(5000);
    ASSERT_TRUE(upload);
    EXPECT_EQ(OP_SYSTEM_CHUNK, upload->op);
    EXPECT_EQ(Bytes{CHUNK_LAST}, upload->flags);
    EXPECT_EQ(std::vector<std::uint32_t>{4}, upload->lengths);
    EXPECT_EQ(ImageBytes(4), upload->image);
}

TEST_F(UpgradeSessionTest, CutsImagesIntoChunksWithFlagsAndProgress) {
    struct Row {
        std::size_t size;
        Bytes flags;
        std::vector<std::uint32_t> lengths;
        std::vector<int> progress;
    };
    // Chunks are 1024 bytes, and the flags are first 0, middle 1 and last 2; a lone chunk is
    // flagged last only. Progress is truncated: 1024/3000 is 34.1 %, so 34, and 2048/3000 is 68.3
    // %, so 68; 1024/1025 is 99.9 %, so 99.
    const Row rows[] = {
        {1024, {2}, {1024}, {100}},
        {1025, {0, 2}, {1024, 1}, {99, 100}},
        {3000, {0, 1, 2}, {1024, 1024, 952}, {34, 68, 100}},
    };
    // One camera serves every row, and each WaitForUpload returns that row's upload.
    const CameraRecord camera = StartCamera();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        // Without this reset, the events of earlier rows would still be in the vectors being
        // compared.
        view = RecordingView{};
        const Bytes image = ImageBytes(row.size, "UPGRADE APP_WARE FILE", 8);
        Run(image, ImageKind::Application, camera);
        EXPECT_EQ((std::vector<std::string>{"show", "ok"}), view.events);
        EXPECT_EQ(row.progress, view.progress);
        const auto upload = m_listener->WaitForUpload(5000);
        ASSERT_TRUE(upload);
        EXPECT_EQ(OP_APPLICATION_CHUNK, upload->op);
        EXPECT_EQ(row.flags, upload->flags);
        EXPECT_EQ(row.lengths, upload->lengths);
        EXPECT_EQ(image, upload->image) << "the camera got the file byte for byte";
    }
}

TEST_F(UpgradeSessionTest, AnImageOfManySendsArrivesWholeWithProgressForEveryChunk) {
    const CameraRecord camera = StartCamera();
    // 1000 × 1024 − 100 = 1 023 900 bytes: 999 full chunks and a last one of 924.
    const std::size_t chunks = 1000;  // many sends' worth, the last one short
    const Bytes image = ImageBytes(chunks * 1024 - 100);
    Run(image, ImageKind::System, camera);
    EXPECT_EQ((std::vector<std::string>{"show", "ok"}), view.events);
    ASSERT_EQ(chunks, view.progress.size()) << "one step per chunk, as before";
    EXPECT_TRUE(std::is_sorted(view.progress.begin(), view.progress.end()));
    EXPECT_EQ(100, view.progress.back());
    const auto upload = m_listener->WaitForUpload(5000);
    ASSERT_TRUE(upload);
    ASSERT_EQ(chunks, upload->flags.size());
    EXPECT_EQ(CHUNK_FIRST, upload->flags.front());
    EXPECT_EQ(CHUNK_LAST, upload->flags.back());
    // std::count yields a signed difference type, so the expected count is cast to match it.
    EXPECT_EQ(std::count(upload->flags.begin(), upload->flags.end(), CHUNK_MIDDLE),
              static_cast<long>(chunks - 2));
    EXPECT_EQ(924u, upload->lengths.back());
    EXPECT_EQ(image, upload->image) << "the same bytes in the same order";
#ifdef _WIN32
    // Winsock does not say what the peer has acknowledged.
    EXPECT_EQ(Delivery::Unconfirmed, view.delivery);
#else
    EXPECT_EQ(Delivery::Confirmed, view.delivery) << "the camera acknowledged every byte";
#endif
}

TEST_F(UpgradeSessionTest, ReportsEachCameraFaultWithItsMessage) {
    struct Row {
        UpgradeFault fault;
        int message;
    };
    const Row rows[] = {
        {UpgradeFault::Refuse, IDS_CONNECT_FAILED},
        {UpgradeFault::CloseAfterLogin, IDS_DISCONNECTED},
        {UpgradeFault::ResetAfterLogin, IDS_DISCONNECTED},
        {UpgradeFault::Busy, IDS_CAMERA_BUSY},
        {UpgradeFault::OtherId, IDS_WRONG_CAMERA},
        {UpgradeFault::RejectPassword, IDS_INCORRECT_PASSWORD},
        {UpgradeFault::WrongMagic, IDS_UNKNOWN_ECHO},
        {UpgradeFault::WrongOp, IDS_UNKNOWN_ECHO},
        {UpgradeFault::ShortReply, IDS_UNKNOWN_ECHO},
        {UpgradeFault::Silent, IDS_NO_ECHO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        // TearDown leaves m_stop set, and a new listener's Run would return at once unless it is
        // cleared.
        TearDown();
        m_stop = false;
        view = RecordingView{};
        CameraRecord camera = StartCamera(row.fault);
        if (row.fault == UpgradeFault::Refuse) {
            // The Refuse camera is still started, but the session is pointed at a different port.
            camera = Camera(ntohs(test::LoopbackUdp().port));  // a port nothing listens on
        }
        Run(ImageBytes(3000), ImageKind::System, camera);
        // The single entry shows that every one of these faults ends the session before
        // UploadStarted.
        EXPECT_EQ(std::vector<std::string>{"message " + std::to_string(row.message)}, view.events)
            << "nothing else happens to the dialog";
    }
}

TEST_F(UpgradeSessionTest, AWrongPasswordIsRefusedAndTheNextTryWorks) {
    CameraRecord camera = StartCamera();
    // The same listener must accept a second login after rejecting the first.
    StoreFieldText(camera.password, "guess", 11);
    Run(ImageBytes(10), ImageKind::System, camera);
    EXPECT_EQ(std::vector<std::string>{"message 121"}, view.events);
    view = RecordingView{};
    StoreFieldText(camera.password, "secret", 11);
    Run(ImageBytes(10), ImageKind::System, camera);
    EXPECT_EQ(view.events.back(), "ok");
}

TEST_F(UpgradeSessionTest, ACameraClosingMidUploadIsASocketError) {
    const CameraRecord camera = StartCamera(UpgradeFault::CloseMidUpload);
    // 16 × 1024 × 1024 = 16 777 216 bytes, which the reason prints with spaces between digit
    // groups.
    Run(ImageBytes(16 * 1024 * 1024), ImageKind::System, camera);
    EXPECT_EQ((std::vector<std::string>{"show", "message 114"}), view.events);
    EXPECT_LT(view.progress.back(), 100) << "told with the bar where it stood";
    EXPECT_TRUE(view.reason.starts_with("the camera closed the connection after ")) << view.reason;
    EXPECT_TRUE(view.reason.ends_with(" of 16 777 216 bytes")) << view.reason;
}

TEST_F(UpgradeSessionTest, ACameraThatStopsReadingFailsTheUploadAndTheNextTryIsServed) {
    const CameraRecord camera = StartCamera(UpgradeFault::StopReading);
    const Bytes image = ImageBytes(16 * 1024 * 1024);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        view = RecordingView{};
        // Counted per attempt, because the camera keeps each connection it stopped reading.
        const int before = OpenDescriptors();
        const auto start = std::chrono::steady_clock::now();
        RunUpgradeSession(WriteImage(image), ImageKind::System, camera, view);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ((std::vector<std::string>{"show", "message 114"}), view.events);
        EXPECT_LT(view.progress.back(), 100);
        EXPECT_TRUE(view.reason.starts_with("the camera took nothing for 3 s after "))
            << view.reason;
        // Three seconds without progress, then the session gives up; the
        // bound here only catches a send that waits for ever.
        EXPECT_LT(elapsed, std::chrono::seconds(10));
        std::printf("gave up after %lld ms\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        // The camera still holds its end open; the session's own socket and
        // the image are closed.
        if (DescriptorsCounted()) {
            // The simulated camera runs in this process, so the end it holds open adds exactly one
            // descriptor per attempt.
            EXPECT_EQ(before + 1, OpenDescriptors());
        }
    }
}

// The file is cut to 1500 bytes after its size, 5000, was taken. The first 1024-byte chunk reads
// whole, but the second finds only 476 bytes, so the session fails instead of sending a short or
// padded chunk.
TEST_F(UpgradeSessionTest, AnImageThatShrinksWhileUploadingIsNeverPadded) {
    const CameraRecord camera = StartCamera();
    // The view's first call comes after the size was taken: cut the file then.
    class ShrinkingView : public RecordingView {
      public:
        explicit ShrinkingView(std::string path) : m_path(std::move(path)) {}
        void UploadStarted() override {
            RecordingView::UploadStarted();
            std::filesystem::resize_file(m_path, 1500);
        }
        std::string m_path;
    } shrinking(m_path);
    RunUpgradeSession(WriteImage(ImageBytes(5000)), ImageKind::System, camera, shrinking);
    EXPECT_EQ((std::vector<std::string>{"show", "message 128"}), shrinking.events);
    EXPECT_EQ("the image file could not be read after 1 024 of 5 000 bytes", shrinking.reason);
    const auto upload = m_listener->WaitForUpload(5000);
    ASSERT_TRUE(upload);
    EXPECT_FALSE(upload->complete);
    // At most the one whole chunk that was read reached the camera.
    EXPECT_LE(upload->bytes, 1024u) << "only whole chunks from the file went out";
}

TEST_F(UpgradeSessionTest, AStopEndsTheSessionQuietlyBeforeItsNextStepOrChunk) {
    const CameraRecord camera = StartCamera();
    // When stop is requested before the call, the session checks it before connecting.
    std::stop_source before;
    before.request_stop();
    RunUpgradeSession(WriteImage(ImageBytes(3000)), ImageKind::System, camera, view,
                      before.get_token());
    EXPECT_TRUE(view.events.empty()) << "a stopped session does not even connect";

    // Stopped at the second chunk's progress: the chunks already handed to
    // the socket with it were the last sent, whole.
    class StoppingView : public RecordingView {
      public:
        void UploadProgress(int percent) override {
            RecordingView::UploadProgress(percent);
            // The stop is requested during the second progress call, so the session ends before it
            // reads a third chunk.
            if (progress.size() == 2) {
                source.request_stop();
            }
        }
        std::stop_source source;
    } stopping;
    const int descriptors = OpenDescriptors();
    // 1000 chunks of 1024 bytes, far more than the two sent before the stop.
    RunUpgradeSession(WriteImage(ImageBytes(1000 * 1024)), ImageKind::System, camera, stopping,
                      stopping.source.get_token());
    EXPECT_EQ((std::vector<std::string>{"show"}), stopping.events) << "no message, no ok";
    ASSERT_GE(stopping.progress.size(), 2u);
    EXPECT_LT(stopping.progress.back(), 100);
    const auto upload = m_listener->WaitForUpload(5000);
    if (DescriptorsCounted()) {
        EXPECT_EQ(descriptors, DescriptorsSettledAt(descriptors))
            << "the socket and the image are closed";
    }
    ASSERT_TRUE(upload);
    EXPECT_FALSE(upload->complete);
    // Two progress calls mean 2 × 1024 = 2048 bytes at the camera.
    EXPECT_EQ(stopping.progress.size() * 1024, upload->bytes)
        << "every chunk whose progress was shown arrived, and no other";
}

// A camera played byte by byte: it answers the login with the given result
// and id, accepts any password, and keeps all it received.
class ScriptedCamera {
  public:
    // port is declared before m_listener, so it is zeroed before ListenOnLoopback stores the bound
    // port in it.
    ScriptedCamera(std::uint16_t result, const char* id)
        : m_listener(test::ListenOnLoopback(port)) {
        // The login reply's payload is the 16-bit result, low byte first, then the 13-byte id
        // field, zero-padded to 27 bytes.
        Bytes login = {static_cast<std::uint8_t>(result), static_cast<std::uint8_t>(result >> 8)};
        char field[13] = {};
        StoreFieldText(field, id);
        login.insert(login.end(), field, field + 13);
        login.resize(27, 0);
        // The reply is captured by value, because the constructor's local goes away while the
        // thread still runs.
        m_thread = std::thread([this, login] {
            UniqueSocket connection(accept(m_listener.Get(), nullptr, nullptr));
            // The first read collects the login request. It is also where received starts, so a
            // host that stops after login leaves only that request.
            received = test::ReadAvailable(connection.Get(), 23);
            const Bytes reply = test::MakePacket(MAGIC_UPGRADE, OP_LOGIN_REPLY, login);
            (void)SendSome(connection.Get(), reply.data(), reply.size());
            const Bytes verify = test::ReadAvailable(connection.Get(), 49);
            received.insert(received.end(), verify.begin(), verify.end());
            // Only a complete password packet gets the verify reply; then the image is read, up to
            // 1 MiB, until the host closes.
            if (verify.size() == 49) {
                const Bytes ok = test::MakePacket(MAGIC_UPGRADE, OP_VERIFY_REPLY, {0, 0});
                (void)SendSome(connection.Get(), ok.data(), ok.size());
                const Bytes rest = test::ReadAvailable(connection.Get(), 1 << 20);
                received.insert(received.end(), rest.begin(), rest.end());
            }
        });
    }
    // Joining here keeps the thread from outliving the members it writes.
    ~ScriptedCamera() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // Everything the host sent, once it has closed the connection.
    Bytes Received() {
        // Joins first, so received is read only after the thread has stopped writing it.
        m_thread.join();
        return received;
    }
    std::uint16_t port = 0;

  private:
    Bytes received;
    UniqueSocket m_listener;
    std::thread m_thread;
};

TEST(UpgradeLoginTest, AnyResultButBusyGoesOn) {
    // 0x100 checks that the high byte of the result is read; none of these is the busy value, so
    // each run must finish with "ok".
    for (const std::uint16_t result : {0, 1, 3, 0x100}) {
        SCOPED_TRACE(result);
        RecordingView view;
        {
            ScriptedCamera camera(result, "CAM1");
            const std::string path = ::testing::TempDir() + "vantrel_login.bin";
            std::ofstream(path, std::ios::binary) << "BNEG";
            RunUpgradeSession(std::ifstream(path, std::ios::binary), ImageKind::System,
                              Camera(camera.port), view);
            std::filesystem::remove(path);
        }
        EXPECT_EQ(view.events.back(), "ok");
    }
}

TEST(UpgradeLoginTest, AnotherCamerasIdStopsTheSessionBeforeAnyPassword) {
    RecordingView view;
    ScriptedCamera camera(0, "CAM2");
    const std::string path = ::testing::TempDir() + "vantrel_other_id.bin";
    std::ofstream(path, std::ios::binary) << "BNEG";
    RunUpgradeSession(std::ifstream(path, std::ios::binary), ImageKind::System, Camera(camera.port),
                      view);
    std::filesystem::remove(path);
    EXPECT_EQ(std::vector<std::string>{"message 127"}, view.events);
    const Bytes received = camera.Received();
    // The login request has an empty payload, and the camera must have received nothing after it.
    EXPECT_EQ(test::MakePacket(MAGIC_UPGRADE, OP_LOGIN_REQUEST, {}), received)
        << "only the login request went out";
}

TEST(UpgradeConnectTest, GivesUpOnACameraThatDoesNotAnswerWithinThreeSeconds) {
    // A listener whose backlog is full drops further connection requests,
    // as an unreachable camera would.
    std::uint16_t port = 0;
    // Backlog 0 and four connections that are never accepted fill the queue. Their connect results
    // are ignored, since only the filling matters.
    const UniqueSocket listener = test::ListenOnLoopback(port, 0);
    std::vector<UniqueSocket> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.emplace_back(socket(AF_INET, SOCK_STREAM, 0));
        (void)ConnectWithTimeout(fillers.back().Get(), test::LoopbackAddress(), htons(port), 200);
    }
    RecordingView view;
    CameraRecord camera = Camera(port);
    const std::string path = ::testing::TempDir() + "vantrel_connect.bin";
    std::ofstream(path, std::ios::binary) << "BNEG";
    const auto start = std::chrono::steady_clock::now();
    RunUpgradeSession(std::ifstream(path, std::ios::binary), ImageKind::System, camera, view);
    const auto waited = std::chrono::steady_clock::now() - start;
    std::filesystem::remove(path);
    EXPECT_EQ(std::vector<std::string>{"message 122"}, view.events);
    // The 20 s bound leaves room above the session's 3 s limit on a loaded machine.
    EXPECT_LT(waited, std::chrono::seconds(20)) << "not the system's two-minute connect timeout";
}

}  // namespace
}  // namespace vantrel
