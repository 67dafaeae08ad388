/*
 * Builds and parses the DNS messages used to find devices by multicast DNS, without touching the
 * network or keeping state between calls. An answer links its records by name: PTR leads from the
 * service to an instance, SRV from the instance to a port and host, TXT holds the instance's
 * properties, and A or AAAA give the host's addresses. The parser gathers records first and then
 * follows that same chain. Names are lower-cased on reading so that plain string comparison works,
 * and damaged input shows up in the reader's ok flag.
 */
#include "mdns.hpp"

#include <algorithm>
#include <map>

#include "veltrana-clipboard-sync/discovery.hpp"

namespace veltrana::clipboard_sync::discovery::mdns {

namespace {

constexpr std::uint16_t type_a = 1;
constexpr std::uint16_t type_ptr = 12;
constexpr std::uint16_t type_txt = 16;
constexpr std::uint16_t type_aaaa = 28;
constexpr std::uint16_t type_srv = 33;
constexpr std::uint16_t type_any = 255;
constexpr std::uint16_t class_in = 1;
constexpr std::uint16_t cache_flush = 0x8000;
// Compression pointers followed before a name is given up as a loop.
constexpr int max_jumps = 16;
// Bounds the work one message can cause, whatever counts its header claims.
constexpr std::size_t max_records = 256;

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xff));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v >> 16));
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
}

// Writes each label behind its length and ends with a zero byte: "a.local" becomes 1 "a" 5 "local"
// 0. Labels are cut at 63 bytes because the top two bits of the length byte mark a compression
// pointer, which is never written here.
void put_name(std::string& out, std::string_view name) {
    std::size_t at = 0;
    while (at < name.size()) {
        std::size_t dot = name.find('.', at);
        if (dot == std::string_view::npos) dot = name.size();
        const std::string_view label = name.substr(at, std::min<std::size_t>(dot - at, 63));
        out.push_back(static_cast<char>(label.size()));
        out.append(label);
        at = dot + 1;
    }
    out.push_back('\0');
}

// The fields are id, flags, then the question, answer, authority and additional counts; id and
// authority are 0 in what we send.
void put_header(std::string& out, std::uint16_t flags, std::uint16_t questions, std::uint16_t answers,
                std::uint16_t additional) {
    put16(out, 0);
    put16(out, flags);
    put16(out, questions);
    put16(out, answers);
    put16(out, 0);
    put16(out, additional);
}

void put_record(std::string& out, std::string_view name, std::uint16_t type, bool unique, std::uint32_t ttl,
                const std::string& data) {
    put_name(out, name);
    put16(out, type);
    // A unique record gets class 0x8001, which tells receivers to replace what they have cached
    // for that name and type rather than add to it.
    put16(out, static_cast<std::uint16_t>(class_in | (unique ? cache_flush : 0)));
    put32(out, ttl);
    put16(out, static_cast<std::uint16_t>(data.size()));
    out += data;
}

// Changes ASCII letters only, so the bytes of UTF-8 names stay intact.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A cursor over a whole message. `at_` never passes the end, so the remaining size can't wrap
// below zero. Once `ok_` is false it stays false, and failed number reads give 0, so callers may
// read several fields and check once.
class Reader {
public:
    explicit Reader(std::string_view m) : m_(m) {}
    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }
    void skip(std::size_t n) {
        if (m_.size() - at_ < n) {
            ok_ = false;
            at_ = m_.size();
        } else {
            at_ += n;
        }
    }
    std::uint16_t u16() {
        if (m_.size() - at_ < 2) {
            ok_ = false;
            return 0;
        }
        const auto v = static_cast<std::uint16_t>((static_cast<unsigned char>(m_[at_]) << 8) |
                                                  static_cast<unsigned char>(m_[at_ + 1]));
        at_ += 2;
        return v;
    }
    std::uint32_t u32() {
        // Read in its own statement, because the operands of | have no fixed order of evaluation.
        const std::uint32_t hi = u16();
        return (hi << 16) | u16();
    }
    // A name at the cursor (compression pointers followed), lower-cased.
    std::string name() { return name_at(at_, true); }
    // Reads the name at `pos`; only with `advance` does the cursor move, and on failure it stays
    // put.
    std::string name_at(std::size_t pos, bool advance) {
        std::string out;
        int jumps = 0;
        bool jumped = false;
        for (;;) {
            if (pos >= m_.size()) {
                ok_ = false;
                return out;
            }
            const auto len = static_cast<unsigned char>(m_[pos]);
            if ((len & 0xc0) == 0xc0) {
                // A pointer takes two bytes. One that leads back to itself would never end, so the
                // 17th jump fails.
                if (pos + 1 >= m_.size() || ++jumps > max_jumps) {
                    ok_ = false;
                    return out;
                }
                // The cursor passes the first pointer only, since what follows lies elsewhere.
                // With 3 "abc" at offset 40 and a pointer to 12 behind it, the cursor goes to 46
                // while reading continues at 12.
                if (!jumped && advance) at_ = pos + 2;
                jumped = true;
                pos = (static_cast<std::size_t>(len & 0x3f) << 8) | static_cast<unsigned char>(m_[pos + 1]);
                continue;
            }
            if (len == 0) {
                if (!jumped && advance) at_ = pos + 1;
                return lower(out);
            }
            // Lengths 64 to 191 are neither labels nor pointers. The other tests keep the label
            // inside the message and bound the name's growth.
            if (len > 63 || pos + 1 + len > m_.size() || out.size() > 255) {
                ok_ = false;
                return out;
            }
            if (!out.empty()) out.push_back('.');
            out.append(m_.substr(pos + 1, len));
            pos += 1 + len;
        }
    }
    // `pos` must not lie past the end, or substr throws; callers pass positions the cursor has
    // already reached.
    std::string_view bytes(std::size_t pos, std::size_t n) const { return m_.substr(pos, n); }

private:
    std::string_view m_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

Announcement describe(std::string_view device_id, std::string_view name, std::string_view model, std::uint16_t port,
                      std::vector<SocketAddress> addresses) {
    // Keeps the id within one 63-byte label, also behind the "vt-" of the host name. The full id
    // still travels in the TXT record.
    const std::string short_id(device_id.substr(0, 32));
    Announcement a;
    a.instance = short_id + "." + std::string(service_name);
    a.host = "vt-" + short_id + ".local";
    a.port = port;
    a.txt = {{"id", std::string(device_id)},
             {"name", std::string(cut_utf8(name, max_txt_value))},
             {"model", std::string(cut_utf8(model, max_txt_value))},
             {"v", "1"}};
    a.addresses = std::move(addresses);
    return a;
}

std::string encode_query() {
    std::string out;
    put_header(out, 0, 1, 0, 0);
    put_name(out, service_name);
    put16(out, type_ptr);
    put16(out, class_in);
    return out;
}

std::string encode_answer(const Announcement& a) {
    std::string out;
    // SRV and TXT plus one record for each address: two addresses make 4.
    const auto extra = static_cast<std::uint16_t>(2 + a.addresses.size());
    // 0x8400 sets the response and authoritative bits; read_answers() ignores messages without the
    // first.
    put_header(out, 0x8400, 0, 1, extra);
    std::string ptr;
    put_name(ptr, a.instance);
    // Not unique, because every device answers under this same service name and one must not flush
    // another from caches.
    put_record(out, service_name, type_ptr, false, a.ttl, ptr);
    std::string srv;
    // Priority and weight, both 0, come before the port.
    put16(srv, 0);
    put16(srv, 0);
    put16(srv, a.port);
    put_name(srv, a.host);
    put_record(out, a.instance, type_srv, true, a.ttl, srv);
    std::string txt;
    for (const auto& [k, v] : a.txt) {
        std::string entry = k + "=" + v;
        // One byte holds the entry's length, so 255 is the most it can describe.
        if (entry.size() > 255) entry.resize(255);
        txt.push_back(static_cast<char>(entry.size()));
        txt += entry;
    }
    put_record(out, a.instance, type_txt, true, a.ttl, txt);
    for (const SocketAddress& addr : a.addresses) {
        const std::string ip(reinterpret_cast<const char*>(addr.ip.data()), addr.v6 ? 16 : 4);
        put_record(out, a.host, addr.v6 ? type_aaaa : type_a, true, a.ttl, ip);
    }
    return out;
}

bool asks_for_service(std::string_view message) {
    Reader r(message);
    r.u16();
    const std::uint16_t flags = r.u16();
    const std::uint16_t questions = r.u16();
    // Passes over the answer, authority and additional counts, 2 bytes each.
    r.skip(6);
    if (!r.ok() || (flags & 0x8000) != 0) return false;
    for (std::uint16_t i = 0; i < questions && i < max_records; ++i) {
        const std::string name = r.name();
        const std::uint16_t type = r.u16();
        // The class is read only to reach the next question; its value is not checked.
        r.u16();
        if (!r.ok()) return false;
        if (name == service_name && (type == type_ptr || type == type_any)) return true;
    }
    return false;
}

// Returns one announcement for each PTR record of our service, or nothing when the message is not
// a response.
std::vector<Announcement> read_answers(std::string_view message) {
    Reader r(message);
    r.u16();
    const std::uint16_t flags = r.u16();
    const std::uint16_t questions = r.u16();
    const std::uint16_t answers = r.u16();
    const std::uint16_t authority = r.u16();
    const std::uint16_t additional = r.u16();
    if (!r.ok() || (flags & 0x8000) == 0) return {};
    for (std::uint16_t i = 0; i < questions && i < max_records; ++i) {
        r.name();
        // The question's type and class.
        r.skip(4);
    }
    struct Srv {
        std::uint16_t port;
        std::string host;
    };
    std::vector<std::pair<std::string, std::uint32_t>> ptrs;
    std::map<std::string, Srv> srvs;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> txts;
    std::map<std::string, std::vector<SocketAddress>> hosts;
    // All three sections are read alike, so it doesn't matter where a sender puts its SRV or
    // address records. The sum is made in size_t so that it can't wrap at 16 bits.
    const std::size_t total = std::min<std::size_t>(std::size_t{answers} + authority + additional, max_records);
    for (std::size_t i = 0; i < total && r.ok(); ++i) {
        const std::string name = r.name();
        const std::uint16_t type = r.u16();
        r.u16();
        const std::uint32_t ttl = r.u32();
        const std::uint16_t len = r.u16();
        const std::size_t data = r.at();
        // Moving past the data before decoding it puts the cursor at the next record whatever the
        // type, and rejects a length that runs beyond the message.
        r.skip(len);
        if (!r.ok()) break;
        if (type == type_ptr && name == service_name) {
            // Read in place without moving the cursor, as the name may use pointers into the rest
            // of the message.
            ptrs.emplace_back(r.name_at(data, false), ttl);
        } else if (type == type_srv && len >= 7) {
            // A second reader over the whole message, because pointers count from its start. It
            // skips priority and weight; 7 bytes is the least that holds these, the port and an
            // empty name.
            Reader d(message);
            d.skip(data + 4);
            const std::uint16_t port = d.u16();
            // A later SRV for the same instance replaces the earlier one.
            srvs[name] = Srv{port, d.name()};
        } else if (type == type_txt) {
            auto& out = txts[name];
            const std::string_view t = r.bytes(data, len);
            for (std::size_t at = 0; at < t.size();) {
                const auto n = static_cast<unsigned char>(t[at]);
                // substr stops at the end of the record, so an entry whose length claims too much
                // is shortened. The entry 4 "id=7" yields key "id" and value "7"; one without "="
                // is dropped.
                const std::string_view entry = t.substr(at + 1, n);
                at += 1 + n;
                const auto eq = entry.find('=');
                if (eq == std::string_view::npos) continue;
                out.emplace_back(lower(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
            }
        } else if ((type == type_a && len == 4) || (type == type_aaaa && len == 16)) {
            SocketAddress a;
            a.v6 = type == type_aaaa;
            const std::string_view ip = r.bytes(data, len);
            std::copy(ip.begin(), ip.end(), a.ip.begin());
            auto& list = hosts[name];
            // The same address may be repeated in a message and is kept once.
            if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
        }
    }
    std::vector<Announcement> out;
    // Joined only now, since records may arrive in any order. SRV or TXT data without a PTR is
    // left out, while a PTR alone still yields an announcement with its name and TTL, so a goodbye
    // with TTL 0 gets through.
    for (const auto& [instance, ttl] : ptrs) {
        Announcement a;
        a.instance = instance;
        a.ttl = ttl;
        if (auto s = srvs.find(instance); s != srvs.end()) {
            a.port = s->second.port;
            a.host = s->second.host;
            if (auto h = hosts.find(a.host); h != hosts.end()) a.addresses = h->second;
        }
        if (auto t = txts.find(instance); t != txts.end()) a.txt = t->second;
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace veltrana::clipboard_sync::discovery::mdns
