#include "app/protocol/wire/JceObject.h"

#include <gtest/gtest.h>

#include <set>

#include "app/protocol/wire/StatServant.h"
#include "app/protocol/wire/StoryServantCommon.h"

TEST(JcePropertyInfo, ParsesFieldDeclarations) {
    auto device = JcePropertyInfo::parse("jcev2_p_1_o_uDevice");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->tag, 1);
    EXPECT_EQ(device->flag, 0);
    EXPECT_EQ(device->name, "jce_uDevice");
    EXPECT_FALSE(device->ext);

    auto logs = JcePropertyInfo::parse("jcev2_p_2_r_vecLogs__x_VONSNumber");
    ASSERT_TRUE(logs);
    EXPECT_EQ(logs->tag, 2);
    EXPECT_EQ(logs->flag, 1);
    EXPECT_EQ(logs->name, "jce_vecLogs");
    ASSERT_TRUE(logs->ext);
    EXPECT_EQ(logs->ext->kind, JcePair::Kind::List);
    EXPECT_EQ(logs->ext->value->className, "NSNumber");

    for (const char* bad : {"jcev2_p_x_r_name", "jcev2_p_1_r", "jcev2_p_1_r_a_b", "other_p_1_r_name",
                            "jcev2_p_300_r_name", "jcev2_p_1_r_v__x_OSStory", "jcev2_p_1_r_v__x_Qfoo"}) {
        EXPECT_FALSE(JcePropertyInfo::parse(bad)) << bad;
    }
}

TEST(JcePair, ParsesExtensions) {
    JcePair attributes = JcePair::pairFromExtStr("M09ONSStringM09ONSStringONSData");
    ASSERT_EQ(attributes.kind, JcePair::Kind::Map);
    EXPECT_EQ(attributes.key->className, "NSString");
    ASSERT_EQ(attributes.value->kind, JcePair::Kind::Map);
    EXPECT_EQ(attributes.value->key->className, "NSString");
    EXPECT_EQ(attributes.value->value->className, "NSData");

    EXPECT_THROW(JcePair::pairFromExtStr("V" + std::string(127, 'O')), JceException); // 128 characters
    EXPECT_NO_THROW(JcePair::pairFromExtStr("VO" + std::string(125, 'S')));           // 127 characters
    EXPECT_THROW(JcePair::pairFromExtStr("OSStory"), JceException);                   // a class, not a pair
    EXPECT_THROW(JcePair::pairFromExtStr("M9"), JceException);
    EXPECT_THROW(JcePair::pairFromExtStr("M20ONSString"), JceException); // key longer than the text
    EXPECT_THROW(JcePair::pairFromExtStr("V"), JceException);
}

// Every registered structure: its declarations follow the grammar, tags ascend, element classes exist, and a
// new instance survives encoding and decoding unchanged.
TEST(JceRegistry, EveryStructureIsConsistent) {
    const auto& registry = JceRegistry::shared();
    // 17 statistics structures, 59 story-servant structures and the attribute map at least.
    ASSERT_GE(registry.entries().size(), 77u);
    std::function<void(const JcePair&, const std::string&)> checkClasses = [&](const JcePair& pair,
                                                                               const std::string& where) {
        if (pair.kind == JcePair::Kind::Class) {
            static const std::set<std::string> builtIn = {"NSNumber", "NSString", "NSData"};
            EXPECT_TRUE(builtIn.count(pair.className) || registry.find(pair.className))
                << where << " names unknown class " << pair.className;
            return;
        }
        if (pair.key) checkClasses(*pair.key, where);
        checkClasses(*pair.value, where);
    };
    for (const auto& [name, entry] : registry.entries()) {
        int lastTag = -1;
        for (const auto& declaration : entry.declarations) {
            auto info = JcePropertyInfo::parse(declaration);
            ASSERT_TRUE(info) << name << ": " << declaration;
            EXPECT_GT(info->tag, lastTag) << name;
            lastTag = info->tag;
            if (info->ext) checkClasses(*info->ext, name + "." + declaration);
        }
        auto object = entry.make();
        EXPECT_EQ(object->jceType(), "GW." + name);
        auto data = object->toData();
        ASSERT_TRUE(data) << name;
        auto back = registry.decode(name, *data);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->toData(), data) << name;
        EXPECT_EQ(registry.decode("GW." + name, *data) != nullptr, true);
    }
    EXPECT_FALSE(registry.create("SNoSuchThing"));
    EXPECT_FALSE(registry.decode("SNoSuchThing", JceBytes{0x0C}));
}

TEST(JceObjectV2, DeclarationsCarryElementTypes) {
    const auto* reports = JceRegistry::shared().find("SReportsReq");
    ASSERT_TRUE(reports);
    EXPECT_EQ(reports->declarations,
              (std::vector<std::string>{"jcev2_p_0_r_uDevice", "jcev2_p_1_r_uLc",
                                        "jcev2_p_2_r_vecActoinsLog__x_VOSReportActionLog"}));
    EXPECT_EQ(JceRegistry::shared().find("SReportActionLog")->declarations.back(),
              "jcev2_p_2_r_vecLogs__x_VONSNumber");
    EXPECT_EQ(JceRegistry::shared().find("UniAttribute")->declarations.front(),
              "jcev2_p_0_r_uniAttributes__x_M09ONSStringM09ONSStringONSData");
}

TEST(JceObjectV2, OptionalFieldsAndDefaults) {
    // An optional number holding 0 is still written; an optional absent list is not.
    SCommReportReq req;
    EXPECT_EQ(*req.toData(), (JceBytes{0x0A, 0x0C, 0x1C, 0x2C, 0x0B}));
    // A reply that lacks an optional field keeps the default (uCount 1).
    auto report = JceObject::fromData<SCommReport>(JceBytes{0x00, 0x02, 0x10, 0x07});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->eKey, 2);
    EXPECT_EQ(report->uID, 7u);
    EXPECT_EQ(report->uCount, 1u);
    // Empty data and a missing required field give nothing, never a half-filled object.
    EXPECT_FALSE(JceObject::fromData<SCommReport>(JceBytes{}));
    EXPECT_FALSE(JceObject::fromData<SCommReport>(JceBytes{0x00, 0x02}));
    // An optional text that a caller cleared is left out (a new one is written as "").
    SRegistReq regist;
    JceBytes withOld = *regist.toData();
    regist.strKeyOld.reset();
    JceBytes withoutOld = *regist.toData();
    EXPECT_EQ(withOld.size(), withoutOld.size() + 2);
}

TEST(JceObject, DescriptionNamesFieldsByDeclaration) {
    SListenStory story;
    story.uID = 12;
    EXPECT_EQ(story.description(), "{\n\tjcev2_p_0_r_uID: 12\n\tjcev2_p_1_r_uCount: 0\n}\n");

    // Text as it is, an absent optional field as (null), containers and structures in their JSON form.
    SStory record;
    record.strName = "A \"tale\"";
    record.vecRes = std::vector<SRFile>{SRFile{}};
    std::string text = record.description();
    EXPECT_NE(text.find("\tjcev2_p_1_r_strName: A \"tale\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tjcev2_p_8_o_sLogo: (null)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tjcev2_p_10_o_vecRes__x_VOSRFile: [{"), std::string::npos) << text;
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

namespace {

class EGenderHelper : public JceEnumHelper {
public:
    EGenderHelper() : JceEnumHelper("EGenderHelper") {}
    std::optional<std::string> etos(int32_t v) const override {
        if (v == 1) return "EGender_MALE";
        if (v == 2) return "EGender_FEMALE";
        if (v == 3) return "";
        return std::nullopt;
    }
    int32_t stoe(const std::string& s) const override {
        if (s == "EGender_MALE") return 1;
        if (s == "EGender_FEMALE") return 2;
        return INT32_MIN;
    }
};

} // namespace

TEST(JceEnumHelper, ShortNamesDropTheEnumerationPrefix) {
    EGenderHelper helper;
    EXPECT_EQ(helper.eto_s(2), "FEMALE");
    EXPECT_EQ(helper.eto_s(3), std::nullopt);
    EXPECT_EQ(helper.eto_s(9), std::nullopt);
    EXPECT_EQ(helper._stoe("MALE"), 1);
    EXPECT_EQ(helper._stoe("OTHER"), INT32_MIN);
    JceEnumHelper base("XHelper");
    EXPECT_EQ(base.stoe("anything"), INT32_MIN);
}
