/* Veskor: finds network cameras and sends them configuration commands.
 *
 * A channel is one UDP discovery channel (an address and a port). Probes and commands leave
 * through the adapter given to VeskorSetLocalInterface; answers and replies reach the callbacks
 * on the channel's own receive thread. The wire protocol is described in docs/protocol.md.
 *
 * Plain C, so that any program can load the library. */
#ifndef VESKOR_H
#define VESKOR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VESKOR_API __attribute__((visibility("default")))

/* One camera as the library reports it. Every text field is NUL-terminated within its field
 * when the library hands a record out, whatever arrived on the wire. */
typedef struct DeviceRecord {
    char id[74];      /* device identity */
    char version[33]; /* firmware version */
    char name[41];    /* device name, UTF-8 */
    uint8_t reserved1[12];
    char takenIp[16]; /* in a command reply: the address the device took; else empty */
    uint8_t reserved2[38];
    char port[18];    /* HTTP port, decimal text */
    char ip[16];      /* dotted-decimal IPv4 address */
    char mask[16];    /* subnet mask */
    char mac[18];     /* MAC address text, for example 00:11:22:33:44:55 */
    char gateway[16]; /* default gateway */
    uint8_t reserved3[2];
    int32_t dhcp; /* 1 when the device takes its address by DHCP */
    uint8_t reserved4[4];
    uint8_t opaque[16]; /* device data, passed back unchanged in SetNetwork */
    uint8_t reserved5[16];
    char uid[144]; /* cloud identity */
} DeviceRecord;

/* The byte where the SetNetwork payload starts: a DeviceRecord "from its ip field on". */
#define VESKOR_NETWORK_PAYLOAD_OFFSET 232
/* The byte of a reply record that holds the address the device took. */
#define VESKOR_REPLY_ADDRESS_OFFSET 160

/* The chosen device with the account that authorises a command. The password is used only to
 * compute the command's proof; it is never sent. */
typedef struct DeviceTarget {
    const DeviceRecord* record;
    const char* user;
    const char* password;
} DeviceTarget;

/* The addresses of one adapter, as the adapter table holds them. Unfilled rows are zero. */
#define VESKOR_MAX_ADDRESSES 20
typedef struct AddressBlock {
    char address[VESKOR_MAX_ADDRESSES][16];
    char mask[VESKOR_MAX_ADDRESSES][16];
    char gateway[VESKOR_MAX_ADDRESSES][16]; /* the adapter's first gateway, in every row */
} AddressBlock;

/* Command kinds and what their payload points to. */
enum {
    SetNetwork = 1,   /* DeviceRecord bytes from VESKOR_NETWORK_PAYLOAD_OFFSET on: ip, mask, mac,
                         gateway, dhcp and the device's opaque bytes */
    SetPort = 2,      /* the 18-byte port field, decimal text */
    SetDeviceName = 5 /* NUL-terminated UTF-8 text of at most 40 bytes */
};

/* Search callback, by code:
 *   VESKOR_ANSWER: a device answered; text "", record its DeviceRecord.
 *   VESKOR_PROBE_HEARD: a probe came in on the channel, this program's own (the group and the
 *     broadcast address send it back) or another PC's: datagrams to the channel reach this
 *     program, so answers can too. Text "", record NULL.
 *   VESKOR_PROBE_NOT_SENT: a probe of VeskorSearch could not be sent; text the system's
 *     reason (for example "Network is unreachable"), record NULL.
 * Reply callback: code the device's status (200 done, 401 account refused, 400 payload refused,
 * 500 device failure), text that status as "200 OK", "401 Unauthorized", "400 Bad Request" or
 * "500 Internal Error", record the device's DeviceRecord after the command with the address it
 * took at VESKOR_REPLY_ADDRESS_OFFSET. Record and text are valid only during the call.
 * The return value is ignored. */
typedef int32_t (*VeskorCallback)(int32_t code, const char* text, const void* record,
                                  void* context);

#define VESKOR_ANSWER 0
#define VESKOR_PROBE_HEARD 1
#define VESKOR_PROBE_NOT_SENT 2

/* The answer window that VeskorSearch asks devices to spread their answers over. */
#define VESKOR_ANSWER_WINDOW_MS 500

/* An open channel; opaque, non-null when open. */
typedef void* VeskorHandle;

/* Opens a channel: "239.255.255.250" with 12109 (multicast) or "255.255.255.255" with 12222
 * (broadcast); a loopback address (127.x.x.x) opens a unicast test channel instead.
 * attempts: how many times a command is tried (challenge and command) before the library gives
 * up on it, clamped to 1..10. Returns 0 and stores a non-null handle, else -1 and stores NULL. */
VESKOR_API int32_t VeskorCreate(const char* address, int32_t port, int32_t attempts,
                                VeskorHandle* handle);

/* Closes a channel. When it returns, no callback of the channel runs or will run. Called from
 * inside one of the channel's own callbacks, it returns at once: that callback is the last one,
 * and the channel is freed when it returns. */
VESKOR_API void VeskorDestroy(VeskorHandle handle);

/* Registers the callback for command replies. 0: registered; -1: unknown handle. */
VESKOR_API int32_t VeskorSetReplyHandler(VeskorHandle handle, VeskorCallback callback,
                                         void* context);

/* Chooses the adapter for every channel: the first row of the block whose address belongs to an
 * interface of this machine. A null block or a count of 0 returns to the system's routing. */
VESKOR_API void VeskorSetLocalInterface(const AddressBlock* block, int32_t count);

/* Sends one probe, which every device answers. One that cannot be sent is reported to the search
 * callback, on the channel's receive thread, as VESKOR_PROBE_NOT_SENT. Devices may answer it at any
 * moment within VESKOR_ANSWER_WINDOW_MS of its arrival, so a search expects answers until that long
 * after its last probe, plus the link's round trip. */
VESKOR_API void VeskorSearch(VeskorHandle handle);

/* As VeskorSearch, with devices asked to answer within windowMs (at most 1000 is kept); 0 asks
 * every device to answer at once, which lists a few devices as fast as the link allows (the
 * devices of a crowded link spread their answers all the same, docs/protocol.md). A probe with a
 * window goes with the answers heard on any channel in the current search (at most 3 s ago), so
 * that those devices keep silent and only the missing ones answer; a probe with none begins a
 * new search on every channel. */
VESKOR_API void VeskorSearchWithin(VeskorHandle handle, uint16_t windowMs);

/* The pace at which this program can take the answers of a crowded link, in microseconds a
 * device, for every channel: a search's first probe (a window of 0) then goes with a paced probe
 * before it, and devices that know it answer at that pace instead of their own 80 µs a device (at
 * least 20, docs/protocol.md). 0, the default, sends the plain probe alone. */
VESKOR_API void VeskorSetAnswerPace(uint16_t microsecondsPerDevice);

/* Starts a command. 0: taken (the first datagram left); -1: bad arguments or nothing could be
 * sent. The reply, if any, reaches the reply callback. */
VESKOR_API int32_t VeskorSendCommand(VeskorHandle handle, const DeviceTarget* target, int32_t kind,
                                     const void* payload);

/* Registers the callback for answering devices. 0: registered; -1: unknown handle. */
VESKOR_API int32_t VeskorSetSearchHandler(VeskorHandle handle, VeskorCallback callback,
                                          void* context);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
#define VESKOR_STATIC_ASSERT static_assert
#else
#define VESKOR_STATIC_ASSERT _Static_assert
#endif

VESKOR_STATIC_ASSERT(sizeof(DeviceRecord) == 484, "DeviceRecord is 484 bytes");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, version) == 74, "version at 74");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, name) == 107, "name at 107");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, takenIp) == VESKOR_REPLY_ADDRESS_OFFSET,
                     "reply address at 160");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, port) == 214, "port at 214");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, ip) == VESKOR_NETWORK_PAYLOAD_OFFSET, "ip at 232");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, mask) == 248, "mask at 248");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, mac) == 264, "mac at 264");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, gateway) == 282, "gateway at 282");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, dhcp) == 300, "dhcp at 300");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, opaque) == 308, "opaque bytes at 308");
VESKOR_STATIC_ASSERT(offsetof(DeviceRecord, uid) == 340, "uid at 340");
VESKOR_STATIC_ASSERT(sizeof(AddressBlock) == 960, "AddressBlock is 960 bytes");
VESKOR_STATIC_ASSERT(offsetof(AddressBlock, mask) == 320, "masks at 320");
VESKOR_STATIC_ASSERT(offsetof(AddressBlock, gateway) == 640, "gateways at 640");

#undef VESKOR_STATIC_ASSERT

#endif /* VESKOR_H */
