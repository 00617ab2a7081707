// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/fakecam/discovery_responder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "protocol/address_text.h"
#include "protocol/messages.h"
#include "protocol/packet_header.h"
#include "protocol/text_field.h"
#include "tools/fakecam/camera_list.h"
#include "tools/fakecam/camera_messages.h"

namespace vantrel::fakecam {

namespace {

// Replies broadcast in SendBytes are addressed to this port, whatever port the responder itself
// listens on.
constexpr std::uint16_t HOST_PORT = 10000;

}  // namespace

CDiscoveryResponder::CDiscoveryResponder(std::vector<CameraRecord> cameras,
                                         ResponderOptions options, std::FILE* log,
                                         const CRestartSchedule* restarts)
    : m_cameras(std::move(cameras)),
      m_poweredAt(m_cameras.size(), std::chrono::steady_clock::now()),
      m_toldPowered(m_cameras.size(), false),
      m_options(options),
      m_restarts(restarts),
      m_log(log) {
    // Each camera's power-on moment is its construction time plus an offset drawn from [0,
    // powerOverMs), so the moments count from when the responder is built, not from Open. The same
    // seed gives the same offsets. With powerOverMs 0, every camera is powered from the start.
    if (m_options.powerOverMs > 0) {
        std::mt19937 random(m_options.seed);
        std::uniform_int_distribution<unsigned> moment(0, m_options.powerOverMs - 1);
        for (auto& at : m_poweredAt) {
            at += std::chrono::milliseconds(moment(random));
        }
    }
}

bool CDiscoveryResponder::Powered(std::size_t i, std::chrono::steady_clock::time_point now) {
    if (now < m_poweredAt[i]) {
        return false;
    }
    // The "powered" line is logged only when staggered power is on, and only the first time the
    // camera is seen powered. With powerOverMs 0, nothing is logged.
    if (m_options.powerOverMs > 0 && !m_toldPowered[i]) {
        m_toldPowered[i] = true;
        std::fprintf(m_log, "powered id=%.13s\n", m_cameras[i].id);
    }
    return true;
}

bool CDiscoveryResponder::Open() {
    // SO_BROADCAST is needed for SendBytes to reach the limited broadcast address. Any failure in
    // socket creation, options or bind goes to the same log line and returns false.
    m_socket.Reset(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = m_options.bindAddress;
    local.sin_port = htons(m_options.port);
    if (!m_socket.IsValid() || !SetSocketOption(m_socket.Get(), SOL_SOCKET, SO_BROADCAST, 1) ||
        !IgnorePortUnreachable(m_socket.Get()) ||
        bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::fprintf(m_log, "cannot listen on UDP port %u: %s\n", m_options.port,
                     SocketErrorText(LastSocketError()).c_str());
        return false;
    }
    return true;
}

std::uint16_t CDiscoveryResponder::Port() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // When options.port is 0, the system picks the port, and this reads back the one actually
    // bound.
    getsockname(m_socket.Get(), reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

void CDiscoveryResponder::Run(const std::atomic<bool>& stop) {
    while (!stop) {
        // The 100 ms wait bounds how late a set stop flag is noticed.
        if (WaitReadable(m_socket.Get(), 100) != WaitResult::Readable) {
            continue;
        }
        // The reader does not tell who sent a datagram; a peek does.
        sockaddr_in sender{};
        if (!PeekSender(m_socket.Get(), sender) ||
            m_reader.Receive(m_socket.Get(), 0) != STATUS_OK) {
            continue;
        }
        // Only datagrams carrying the discovery magic are parsed. Other operation codes that parse
        // are dropped without a log line.
        std::uint16_t op = 0;
        if (!m_reader.Parse(op, MAGIC_DISCOVERY)) {
            std::fprintf(m_log, "recv unknown datagram from %s\n",
                         DottedQuad(sender.sin_addr.s_addr).c_str());
            continue;
        }
        if (op == OP_SEARCH_REQUEST) {
            OnSearch(sender);
        } else if (op == OP_SET_NETWORK_REQUEST) {
            OnSetNetwork(sender);
        }
    }
}

void CDiscoveryResponder::OnSearch(const sockaddr_in& sender) {
    std::fprintf(m_log, "recv search from %s:%u\n", DottedQuad(sender.sin_addr.s_addr).c_str(),
                 ntohs(sender.sin_port));
    // A camera behind a lossy link: its answers to the others are lost.
    if (m_searches++ % std::max(1u, m_options.answerEvery) != 0) {
        return;
    }
    // The delay, the junk datagrams and then the per-camera replies go out in this order, all on
    // this thread, so Run handles no other datagram meanwhile.
    if (m_options.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_options.delayMs));
    }
    if (m_options.sendEmpty) {
        SendBytes(nullptr, 0, sender);
    }
    if (m_options.malformed) {
        SendMalformed(sender);
    }
    if (m_options.hostile) {
        SendHostile(sender);
    }
    const auto now = CRestartSchedule::Clock::now();
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        const CameraRecord& camera = m_cameras[i];
        if (!Powered(i, now)) {
            continue;
        }
        // A restart schedule may withhold a camera's reply (nullopt) or change the record it
        // reports. m_writer is rebuilt for each camera before Answer copies it out.
        const std::optional<CameraRecord> shown =
            m_restarts != nullptr ? m_restarts->Answer(camera, now) : camera;
        if (shown && BuildSearchReply(m_writer, *shown)) {
            Answer(sender);
        }
    }
}

void CDiscoveryResponder::OnSetNetwork(const sockaddr_in& sender) {
    SetNetworkRequest request{};
    if (!ReadSetNetworkRequest(m_reader, request)) {
        std::fprintf(m_log, "recv short set-network request\n");
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Only the first camera whose id matches and that is powered is handled. A matching camera
    // that is not yet powered falls through to the "no camera here" line.
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        CameraRecord& camera = m_cameras[i];
        if (!SameFieldText(camera.id, request.id) || !Powered(i, now)) {
            continue;
        }
        // A refused request still gets a reply, with result 1. An allowed DHCP request answers 0
        // but leaves the address unchanged.
        const bool allowed = SameFieldText(camera.password, request.password) &&
                             FieldText(request.user) == CAMERA_USER_NAME;
        // All-zero addresses ask for DHCP; the simulated camera keeps its own.
        const bool dhcp =
            request.ip == 0 && request.mask == 0 && request.gateway == 0 && request.dns == 0;
        if (allowed && !dhcp) {
            camera.ip = request.ip;
            camera.mask = request.mask;
            camera.gateway = request.gateway;
            camera.dns = request.dns;
        }
        std::fprintf(m_log, "recv set-network id=%.13s ip=%s%s -> result %d\n", camera.id,
                     DottedQuad(request.ip).c_str(), dhcp ? " (dhcp)" : "", allowed ? 0 : 1);
        if (BuildSetNetworkReply(m_writer, allowed ? 0 : 1)) {
            Answer(sender);
        }
        return;
    }
    std::fprintf(m_log, "recv set-network id=%.13s for no camera here\n", request.id);
}

void CDiscoveryResponder::Answer(const sockaddr_in& sender) {
    // Answer works on a copy, so scrambling never alters the writer's bytes.
    std::vector<std::uint8_t> packet(m_writer.Data(), m_writer.Data() + m_writer.Length());
    if (m_options.scramble) {
        packet[HEADER_SCRAMBLE_FLAG_OFFSET] = 1;
        // Each of the 8 key bytes is the top byte of one linear congruential step of m_keySeed.
        // That state is shared with SendHostile's noise, so each reply gets a fresh key.
        for (std::size_t i = 0; i < 8; ++i) {
            m_keySeed = m_keySeed * 1664525u + 1013904223u;
            packet[HEADER_SCRAMBLE_KEY_OFFSET + i] = static_cast<std::uint8_t>(m_keySeed >> 24);
        }
        // The body is XORed cyclically with the key. For example, the body byte at offset 9 past
        // the header uses key byte 9 % 8 = 1.
        for (std::size_t i = PACKET_HEADER_SIZE; i < packet.size(); ++i) {
            packet[i] ^= packet[HEADER_SCRAMBLE_KEY_OFFSET + (i - PACKET_HEADER_SIZE) % 8];
        }
    }
    SendBytes(packet.data(), packet.size(), sender);
}

// Replies go out as a limited broadcast to the host's port, as a camera
// that may not share the host's subnet sends them; where that cannot
// leave, or in unicast mode, straight to the sender.
void CDiscoveryResponder::SendBytes(const void* data, std::size_t length,
                                    const sockaddr_in& sender) {
    // A broadcast counts only if every byte went out. A short or failed broadcast falls back to
    // the sender's own address and port, and only a failure of that fallback is logged.
    if (!m_options.unicast && SendDatagram(m_socket.Get(), data, length, LIMITED_BROADCAST,
                                           htons(HOST_PORT)) == static_cast<long>(length)) {
        return;
    }
    if (SendDatagram(m_socket.Get(), data, length, sender.sin_addr.s_addr, sender.sin_port) < 0) {
        std::fprintf(m_log, "send to %s failed: %s\n", DottedQuad(sender.sin_addr.s_addr).c_str(),
                     SocketErrorText(LastSocketError()).c_str());
    }
}

void CDiscoveryResponder::SendMalformed(const sockaddr_in& sender) {
    // With no cameras, as in a flood-only run, a default record stands in, so the junk is still
    // built from a well-formed reply.
    const CameraRecord& camera = m_cameras.empty() ? CameraRecord{} : m_cameras.front();
    if (!BuildSearchReply(m_writer, camera)) {
        return;
    }
    std::vector<std::uint8_t> good(m_writer.Data(), m_writer.Data() + m_writer.Length());
    SendBytes(good.data(), PACKET_HEADER_SIZE - 1, sender);  // header cut short
    std::vector<std::uint8_t> bad = good;
    std::memcpy(bad.data(), MAGIC_UPGRADE, 4);  // the other protocol's magic
    SendBytes(bad.data(), bad.size(), sender);
    bad = good;
    bad.push_back(0);  // one byte more than the header says
    SendBytes(bad.data(), bad.size(), sender);
    bad.assign(good.begin(), good.end() - 1);  // a 63-byte body that says so
    bad[HEADER_BODY_LENGTH_OFFSET] = 63;
    SendBytes(bad.data(), bad.size(), sender);
}

// What anyone on the LAN can send to the host's port: an empty datagram, a
// set-network result that looks like the worker's own -2, and noise.
void CDiscoveryResponder::SendHostile(const sockaddr_in& sender) {
    SendBytes(nullptr, 0, sender);
    if (BuildSetNetworkReply(m_writer, 0xFFFE)) {
        Answer(sender);
    }
    std::vector<std::uint8_t> noise;
    // Lengths 0 through 200 inclusive give 201 datagrams, the first of them empty again.
    for (std::size_t length = 0; length <= 200; ++length) {
        noise.resize(length);
        for (std::uint8_t& byte : noise) {
            m_keySeed = m_keySeed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(m_keySeed >> 24);
        }
        SendBytes(noise.data(), noise.size(), sender);
    }
    std::fprintf(m_log, "sent hostile datagrams\n");
}

}  // namespace vantrel::fakecam
