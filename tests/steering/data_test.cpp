// The tuning record as read from the configuration asset's JSON.
#include <fstream>

#include <gtest/gtest.h>

#include "steering/MovementXData.h"

namespace skybounce {
namespace {

using TM = MovementXData::TypeMovement;

// Supplies a complete, valid record as JSON, which the tests read whole, with Movement swapped, or
// with a single field broken. Reading goes through MovementXData::FromJson, which returns false
// and puts the field's full path in the error text when it refuses the input.
nlohmann::json Valid() {
    return nlohmann::json::parse(R"({
        "Movement": "DampingV2", "CanPortal": true, "PortalMove": 0.5,
        "Simple": {"SwipeKof": 6, "SideOffset": -0.3},
        "Damping": {"Damping": 10, "MaxMove": 0.3},
        "DampingV2": {"Damping": 12, "DeltaXStartDamping": 0.2, "SwipeKof": 0.5},
        "Velocity": {"Velocity": 8}
    })");
}

TEST(MovementXData, ReadsEveryField) {
    MovementXData d;
    std::string error;
    ASSERT_TRUE(MovementXData::FromJson(Valid(), d, &error)) << error;
    EXPECT_EQ(d.Movement, TM::DampingV2);
    EXPECT_TRUE(d.CanPortal);
    EXPECT_FLOAT_EQ(d.PortalMove, 0.5f);
    EXPECT_FLOAT_EQ(d.Simple.SwipeKof, 6);
    EXPECT_FLOAT_EQ(d.Simple.SideOffset, -0.3f);
    EXPECT_FLOAT_EQ(d.Damping.Damping, 10);
    EXPECT_FLOAT_EQ(d.Damping.MaxMove, 0.3f);
    EXPECT_FLOAT_EQ(d.DampingV2.Damping, 12);
    EXPECT_FLOAT_EQ(d.DampingV2.DeltaXStartDamping, 0.2f);
    EXPECT_FLOAT_EQ(d.DampingV2.SwipeKof, 0.5f);
    EXPECT_FLOAT_EQ(d.Velocity.Velocity, 8);
}

TEST(MovementXData, MovementByNameOrNumber) {
    for (TM t : {TM::Simple, TM::Damping, TM::DampingV2, TM::Velocity, TM::DampingSimple}) {
        SCOPED_TRACE(ToString(t));
        // Each variant is written once as its name and once as its enum number, so ToString and
        // the reader must agree on the spelling.
        for (nlohmann::json value : {nlohmann::json(ToString(t)), nlohmann::json(int(t))}) {
            nlohmann::json j = Valid();
            j["Movement"] = value;
            MovementXData d;
            ASSERT_TRUE(MovementXData::FromJson(j, d, nullptr));
            EXPECT_EQ(d.Movement, t);
        }
    }
    EXPECT_STREQ(ToString(TM::DampingSimple), "DampingSimple");
    // 7 lies outside the variants 0 to 4, so it gets the fallback text.
    EXPECT_STREQ(ToString(TM(7)), "Unknown");
}

TEST(MovementXData, BadFieldIsNamedAndTheRecordKept) {
    struct Case {
        const char* pointer;  // field to change, as a JSON pointer
        // Since null means removal here, a field explicitly set to null can't be expressed as a
        // case.
        nlohmann::json value;  // null: remove it
        const char* error;
    } cases[] = {
        {"/Movement", nullptr, "field 'MovementXData.Movement' is missing"},
        {"/Movement", "Swipe", "field 'MovementXData.Movement' names no steering variant"},
        {"/Movement", 5, "field 'MovementXData.Movement' is not a steering variant number (0 to 4)"},
        {"/Movement", 1.5, "field 'MovementXData.Movement' is not a steering variant name or number"},
        {"/CanPortal", 1, "field 'MovementXData.CanPortal' is not true or false"},
        {"/PortalMove", -0.1, "field 'MovementXData.PortalMove' must not be negative"},
        {"/Simple", 3, "field 'MovementXData.Simple' is not an object"},
        {"/Simple/SideOffset", nullptr, "field 'MovementXData.Simple.SideOffset' is missing"},
        {"/Damping/MaxMove", "0.3", "field 'MovementXData.Damping.MaxMove' is not a number"},
        {"/DampingV2/DeltaXStartDamping", -1, "field 'MovementXData.DampingV2.DeltaXStartDamping' must not be negative"},
        {"/Velocity/Velocity", 1e30, "field 'MovementXData.Velocity.Velocity' is out of range"},
        {"/Velocity", nullptr, "field 'MovementXData.Velocity' is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        nlohmann::json j = Valid();
        const nlohmann::json::json_pointer ptr(c.pointer);
        // Erasing needs the parent object and the last key: "/Simple/SideOffset" splits into
        // "/Simple" and "SideOffset", while "/Movement" has the root as its parent.
        if (c.value.is_null())
            j[ptr.parent_pointer()].erase(ptr.back());
        else
            j[ptr] = c.value;
        MovementXData d;
        // Differs from the 0.5 in Valid(), so a reader that stored good fields before meeting the
        // bad one would be caught.
        d.PortalMove = 42;
        std::string error;
        EXPECT_FALSE(MovementXData::FromJson(j, d, &error));
        // Compares only as many characters as the expected text has, so the message may go on with
        // further detail.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        EXPECT_FLOAT_EQ(d.PortalMove, 42) << "a failed read changes nothing";
    }
    MovementXData d;
    std::string error;
    // With the wrong type at the root there is no field to blame, so the error names the record
    // itself.
    EXPECT_FALSE(MovementXData::FromJson(nlohmann::json::array(), d, &error));
    EXPECT_EQ(error, "field 'MovementXData' is not an object");
}

}  // namespace
}  // namespace skybounce
