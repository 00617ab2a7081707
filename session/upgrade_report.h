// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cameras/firmware_image.h"
#include "session/upload_job.h"

namespace vantrel {

// How an upgrade run ended, beside what became of each camera.
struct UpgradeRunEnd {
    bool interrupted = false;  // Ctrl+C, or "Stop after these"
    bool hungUp = false;       // the terminal went
};

// What a run records beside each camera's outcome, so that a second run
// can redo only what is left, with the same image.
struct UpgradeRunFacts {
    std::string sha256;                    // of the image; empty when unknown
    std::optional<std::uint32_t> brought;  // the version a camera came back with
    std::size_t canary = 0;                // the first cameras, upgraded alone
};

// What an upgrade run did to each camera, as JSON for the site's records:
// written whatever became of the terminal. The keys are the manual page's.
[[nodiscard]] std::string UpgradeReport(const std::string& image, ImageKind kind,
                                        const std::vector<UploadJob>& jobs, UpgradeRunEnd end,
                                        const UpgradeRunFacts& facts = {});

// A report read back, for a second run.
struct UpgradeRecord {
    std::string image;
    UpgradeRunFacts facts;
    struct Camera {
        std::string id;
        std::string result;
    };
    std::vector<Camera> cameras;

    // Every camera the report does not show upgraded, or skipped as already
    // running what the image brings; in the report's order.
    [[nodiscard]] std::vector<std::string> LeftToUpgrade() const;
    // The first cameras were all back upgraded.
    [[nodiscard]] bool CanaryCameBack() const;
};
[[nodiscard]] std::optional<UpgradeRecord> ReadUpgradeReport(const std::string& path,
                                                             std::string& error);

}  // namespace vantrel
