// The device list's CSV records: the list's columns, then id, mask, gateway, flags and source.

#include "discovery/device_list_csv.h"

#include <gtest/gtest.h>

#include "tests/devicelist/record_fixture.h"

namespace {

TEST(DeviceListCsv, WritesEveryColumnOfBothKindsOfRow) {
    EXPECT_EQ(DeviceListCsvHeader(),
              "no,ip,name,mac,uid,version,port,id,mask,gateway,flags,source,endpoint\r\n");

    DeviceRecord record = MakeRecord("CAM-7", "192.168.1.168", "UID7", "80");
    CopyToField(record.name, "Hof, \"Nord\"");
    CopyToField(record.mac, "00:11:22:33:44:55");
    CopyToField(record.version, "V1.2");
    CopyToField(record.mask, "255.255.255.0");
    // The name holds a comma and quotes, so it is wrapped in quotes with each inner quote doubled;
    // the two flags are joined by a space, and the unset gateway stays empty.
    EXPECT_EQ(DeviceListCsvRecord(
                  3, CameraListRow(record, kFlagAddressConflict | kFlagDhcp, "urn:uuid:7")),
              "3,192.168.1.168,\"Hof, \"\"Nord\"\"\",00:11:22:33:44:55,UID7,V1.2,80,CAM-7,"
              "255.255.255.0,,address-conflict dhcp,both,urn:uuid:7\r\n");
    // With no flags and no endpoint, both of those columns stay empty and the source reads veskor
    // rather than both.
    EXPECT_TRUE(DeviceListCsvRecord(1, CameraListRow(record, 0, "")).ends_with(",,veskor,\r\n"));

    OnvifDevice onvif;
    onvif.endpoint = "urn:uuid:9";
    onvif.host = "10.0.0.9";
    onvif.port = 8080;
    onvif.name = "=cmd|' /C calc'!A0";  // a name a spreadsheet would run
    onvif.hardware = "NVT";
    // The name gains a leading apostrophe; the endpoint fills the uid column and the last one,
    // leaving id through flags empty.
    EXPECT_EQ(DeviceListCsvRecord(4, OnvifListRow(onvif, "aa:bb:cc:dd:ee:ff")),
              "4,10.0.0.9,'=cmd|' /C calc'!A0,aa:bb:cc:dd:ee:ff,urn:uuid:9,NVT,8080,,,,,onvif,"
              "urn:uuid:9\r\n");
}

}  // namespace
