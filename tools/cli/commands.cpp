/*
 * Holds the table of orvane-cli commands, where each entry pairs a name with its usage text, a
 * one-line help and the run function declared in commands.h. Commands() hands this table out as a
 * span. The usage texts state options, defaults and exit statuses in words, so they must stay in
 * step with the kExit constants in commands.h and with the parsing in each run function. Three
 * device commands share one block of text through a macro.
 */
#include "tools/cli/commands.h"

namespace {

// The usage of wifi is kept as its own constant because of its length. Its exit statuses 3 to 6
// are kExitRefused, kExitUnreachable, kExitCameraError and kExitWifiInUse. Its defaults must match
// RunWifi: --seconds 3, --port 80 unless a search supplies the camera's own port, --mode index 0
// (Infrastructure) and --enable index 1 (on). Its lists of names and index ranges, such as 0-3 for
// --auth, come from the camera's name tables. If those tables change, the text must change too,
// because nothing checks it against them.
constexpr const char kWifiUsage[] =
    "get|scan|check|set ADDRESS|ID --user U [--password P] [--port P] [--json] ...\n"
    "  ID: a camera id as 'search' lists it; a search (--seconds S, 3; --interface NAME) finds\n"
    "  its address and web port first\n"
    "  get [--show-key]   the camera's wired and WiFi settings, one line\n"
    "  scan               the networks the camera sees, strongest first, one line each\n"
    "  check --ssid S --auth A --enc E [--key K] [--mode M]\n"
    "                     has the camera try these WiFi settings; prints check=success,\n"
    "                     failure, connected-by-wifi or no-network-attributes\n"
    "  set --ssid S --auth A --enc E [--key K] [--mode M] [--enable E]\n"
    "                     gives the camera these WiFi settings\n"
    "choices by name (any case) or number: --auth None|WEP|WPA-PSK|WPA2-PSK (0-3),\n"
    "  --enc TKIP|AES (0-1), --mode Infrastructure|Point-To-Point (0-1, default\n"
    "  Infrastructure; the camera's own \"Infrustructure\" and \"Point To Point\" too),\n"
    "  --enable on|off (yes|no, Enable|Disable, 1|0; default on). --port defaults to 80,\n"
    "  or the camera's own for an ID. The password (--password, ORVANE_PASSWORD, else asked\n"
    "  for on the terminal) is never printed, the WiFi key only with --show-key.\n"
    "exit status: 0 done, 1 other failure, 2 usage, 3 account refused, 4 camera unreachable\n"
    "  or silent, 5 camera error or failed check, 6 no check: the camera is connected by WiFi";

// The options and outcomes that set-network, set-port and set-name share.
#define ORVANE_DEVICE_COMMAND_TAIL                                                                 \
    "--user U [--password P] [--interface NAME] [--seconds S] [--timeout T] [--no-verify]\n"       \
    "  [--verify-seconds V] [--force] [--plain-password] [--json]\n"                               \
    "ID: a camera's id as 'search' lists it, or an ONVIF device's endpoint (urn:uuid:...) or\n"    \
    "  address; a device that also answers our search takes the command over our protocol,\n"      \
    "  an ONVIF device alone through its device service (verified by a WS-Discovery probe that\n"  \
    "  sees the endpoint with the new settings; --plain-password allows the password in clear,\n"  \
    "  with a warning)\n"                                                                          \
    "when devices with different MACs answer to ID (a shared id), all of them would take the\n"    \
    "  command: nothing is sent unless --force is given (exit status 8)\n"                         \
    "without --password or ORVANE_PASSWORD the password is asked for on the terminal\n"            \
    "--timeout T: how long the command is tried (8 s, at most 10)\n"                               \
    "--json: one object when the command ends (fields in the manual page)\n"                       \
    "after a reply the device is searched for up to V s (10) to see the change: 'done and\n"       \
    "  verified', 'done, not yet seen' or 'not confirmed: the camera now reports ...'; after no\n" \
    "  reply 'done and verified', 'no change seen: ...' or 'outcome unknown: ...'. A refusal\n"    \
    "  (401) may be forged: after a short grace for the camera's proven reply, the search\n"       \
    "  decides (refused unless the camera shows the change)\n"                                     \
    "exit status: 0 done, 1 other failure, 2 usage, 3 account refused (401), 4 no such device\n"   \
    "  or no answer (and no change seen), 5 rejected by the camera (400, 500), 7 not confirmed,\n" \
    "  8 not sent: a shared id without --force"

// The order here is the order Commands() returns. The macro ORVANE_DEVICE_COMMAND_TAIL is joined
// to the neighbouring literals by string-literal concatenation: set-port's usage is "ID PORT "
// followed by the whole tail. set-network and set-name add their own "\n..." lines after it.
// Because of this, the tail must end without a newline. It also means a change to the tail shows
// up in all three commands at once.
const CliCommand kCommands[] = {
    {"search",
     "[--interface NAME] [--seconds S] [--json|--csv] [--no-onvif]\n"
     "  without --interface every adapter with an IPv4 address is searched and each line\n"
     "  names the adapter whose subnet holds the camera (adapter=- when none does); lines\n"
     "  come out as cameras answer; the search takes the wizard's rounds (INTERVAL and\n"
     "  MAX_TIMES in settings.ini, about 1 s) and their answers' window (at once, or 0.5 s\n"
     "  once a probe brought 32 answers, and the round trip) unless --seconds is given; a\n"
     "  search that hears nothing waits 0.5 s after its last probe; when\n"
     "  none answers, stderr says why as far as the search can tell (exit status 1), also a\n"
     "  --seconds too short for answers; ONVIF\n"
     "  devices are looked for beside (WS-Discovery): source=veskor, both (with the ONVIF\n"
     "  endpoint) or, for an ONVIF device alone, listed at the end, onvif; --no-onvif\n"
     "  leaves them out\n"
     "--csv: the whole list once at the end as CSV (header no,ip,name,mac,uid,version,port,\n"
     "  id,mask,gateway,flags,source,endpoint); a field that a spreadsheet would run as a\n"
     "  formula (= + - @ first) gets a ' in front",
     "lists the devices that answer a search, one line each", RunSearch},
    {"set-network",
     "ID (--ip A --mask M --gateway G|none | --dhcp) " ORVANE_DEVICE_COMMAND_TAIL
     "\n--dhcp prints the address the camera took ('address A'); --gateway none: no gateway",
     "gives a device new network settings", RunSetNetwork},
    {"set-port", "ID PORT " ORVANE_DEVICE_COMMAND_TAIL,
     "gives a device a new HTTP port (the device restarts)", RunSetPort},
    {"set-name",
     "ID NAME " ORVANE_DEVICE_COMMAND_TAIL "\nNAME: 1 to 40 bytes of UTF-8 without control "
     "characters nor \\ = \" & (the camera's rules,\n"
     "  checked before anything is sent)",
     "gives a device a new name", RunSetName},
    {"assign",
     "(--from ADDRESS --mask M [--gateway G|none] [--port P] [--name PATTERN]\n"
     "  [--first-number N] ID... | --plan FILE.csv) [--dry-run] --user U [--password P]\n"
     "  [--interface NAME] [--seconds S] [--timeout T] [--verify-seconds V] [--json]\n"
     "  a search (S s, 3) finds the cameras; --from: each camera, in the order given, gets the\n"
     "  next free address of the subnet from ADDRESS (not one the search saw or that answers\n"
     "  an echo, the PC's or the gateway), the mask, the gateway, the port and the name\n"
     "  PATTERN with {n} as its number (from N, 1); --plan: a CSV file with the header\n"
     "  id,ip,mask,gateway,port,name (empty port or name: kept; empty gateway: none).\n"
     "  ID may be an ONVIF device's endpoint or address, as for set-network (it needs a\n"
     "  gateway)\n"
     "--dry-run prints the plan, one line (JSON object) per camera, and sends nothing (no\n"
     "  --user needed); else each camera takes its settings as set-network, set-name and\n"
     "  set-port give them, one camera after the other, a line for each as it ends; one search\n"
     "  at the end (up to V s, 10) checks them all. The pass starts with a line batch=ID\n"
     "  cameras=N and ends with batch=ID done=D cameras=N exit=E; every change-log entry of\n"
     "  the pass carries ID (history --batch ID)\n"
     "exit status: 0 all done, 1 other failure, 2 usage or no plan, 4 nothing sent: a camera\n"
     "  did not answer the search, 8 nothing sent: a shared id, 9 some cameras failed",
     "gives many cameras new network settings in one pass", RunAssign},
    {"adapters", "[--json]", "lists the adapter table: slot, adapter, address, mask, gateway",
     RunAdapters},
    {"suggest",
     "[--json]\n"
     "  when no free address can be proposed (no adapter with an address, echo not allowed,\n"
     "  every address answers) it says why on stderr\n"
     "exit status: 0 done, 1 nothing to propose, 2 usage",
     "shows the PC's address and the free address, mask and gateway proposed", RunSuggest},
    {"ping",
     "ADDRESS [--timeout MS] [--json]\n"
     "  'ADDRESS answered in N ms', or 'ADDRESS: no answer ... (waited MS ms)'\n"
     "exit status: 0 answered, 1 no answer or no echo allowed, 2 usage",
     "sends one echo and says whether and how fast it was answered", RunPing},
    {"wifi", kWifiUsage, "reads, surveys, checks or sets a camera's WiFi over its web port",
     RunWifi},
    {"onvif",
     "info ADDRESS --user U [--password P] [--timeout T] [--plain-password] [--json]\n"
     "  ADDRESS: the device's IPv4 address, ADDRESS:PORT (80) or its device service's XAddr\n"
     "  (http://A[:P]/PATH, as 'search' lists it). Prints the device's maker, model, firmware,\n"
     "  serial, hardware, name (its name scope), host name, default gateway, HTTP port and its\n"
     "  clock's offset from the PC's in seconds, then one line per network interface (token,\n"
     "  MAC, DHCP, address, prefix); --json: one object with the interfaces as a list.\n"
     "  The password goes as a WS-Security digest (HTTP Digest where the device asks for it);\n"
     "  --plain-password also allows it in clear, with a warning. T: the longest wait for each\n"
     "  piece of an answer (3 s)\n"
     "exit status: 0 done, 1 other failure, 2 usage, 3 account refused, 4 device unreachable\n"
     "  or silent (stderr says when no subnet of the PC holds the address), 5 rejected by the\n"
     "  device (its reason shown)",
     "reads an ONVIF device's information and network settings", RunOnvif},
    {"history",
     "[--json] [--batch BATCH] [ID]\n"
     "  every set-network, set-port and set-name of orvane-cli and every change the wizard\n"
     "  sent, oldest first (only camera ID's when given; only the entries of the assign pass\n"
     "  BATCH, whose id it prints, with --batch): time, camera, commands, outcome\n"
     "  (done, refused, rejected, no answer), whether a later search or the wizard's check "
     "saw\n"
     "  the camera with the new settings, where it was before and what it was sent.\n"
     "  --json: one JSON object a line, as the log holds it, with \"confirmed\" null or\n"
     "  {\"time\":...,\"by\":...}. The log is $XDG_STATE_HOME/orvane/changes.jsonl\n"
     "  (default ~/.local/state/orvane/changes.jsonl); it never holds a password",
     "shows the change log: what was sent to which camera, and how it ended", RunHistory},
};

}  // namespace

// The array converts to a span over all eleven entries. The table has static storage, so the span
// stays valid for the whole run of the program.
std::span<const CliCommand> Commands() {
    return kCommands;
}
