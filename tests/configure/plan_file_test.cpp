// Plan files: what a technician's CSV plan reads as, and which line a refusal names.

#include "configure/plan_file.h"

#include <gtest/gtest.h>

namespace {

// A CRLF line and an LF line both end a row, and a quoted field keeps its comma. A gateway of none
// reads as empty, empty port and name fields stay empty, and the rows come back in file order.
TEST(PlanFile, ReadsEveryCameraInOrder) {
    std::string error;
    const auto plan = ReadPlanFile(
        "id,ip,mask,gateway,port,name\r\n"
        "CAM1,10.0.0.20,255.255.255.0,10.0.0.1,8080,\"Hof, Nord\"\r\n"
        "CAM2,10.0.0.21,255.255.255.0,none,,\n",
        error);
    // On failure, error holds the message, so it is streamed into the assertion.
    ASSERT_TRUE(plan) << error;
    ASSERT_EQ(plan->size(), 2u);
    EXPECT_EQ((*plan)[0].name, "Hof, Nord");
    EXPECT_EQ((*plan)[0].port, "8080");
    EXPECT_EQ((*plan)[1].id, "CAM2");
    EXPECT_EQ((*plan)[1].gateway, "");
    EXPECT_EQ((*plan)[1].port, "");
    EXPECT_EQ((*plan)[1].name, "");
}

TEST(PlanFile, RefusesNamingTheLine) {
    const std::string header = "id,ip,mask,gateway,port,name\n";
    const std::string good = "CAM1,10.0.0.20,255.255.255.0,,,\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "line 1: the header must be id,ip,mask,gateway,port,name"},
        {"ip,id,mask,gateway,port,name\n" + good,
         "line 1: the header must be id,ip,mask,gateway,port,name"},
        {header, "line 2: no camera in the plan"},
        {header + good + "CAM2,10.0.0.21,255.255.255.0\n", "line 3: 3 fields, 6 expected"},
        {header + good + "CAM2,10.0.0.300,255.255.255.0,,,\n",
         "line 3: camera CAM2: IP address: enter four numbers from 0 to 255 separated by dots."},
        {header + good + "CAM2,10.0.0.21,255.255.255.0,10.0.1.1,,\n",
         "line 3: camera CAM2: Gateway: leave it empty or enter another address inside the new "
         "subnet."},
        {header + good + good, "line 3: camera CAM1 is in the plan twice"},
        {header + "CAM1,10.0.0.20,255.255.255.0,,,\"two\nlines\"\n",
         "line 2: camera CAM1: the camera would refuse the name \"two\\nlines\": it holds the "
         "control character U+000A"},
        {header + good + "CAM2,10.0.0.21,255.255.255.0,,,A&B\n",
         "line 3: camera CAM2: the camera would refuse the name A&B: it holds '&' (a camera "
         "keeps no \\ = \" &)"},
    };
    // Each case gets a fresh error string, so no message carries over from the case before.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadPlanFile(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
