/*
 * Exercises the JCE object layer from the bottom up: the text grammar that declares a field, the
 * registry that builds structures by name, the tagged byte encoding, and the property-list archive
 * wrapped around it. A declaration string parses into a tag, a required flag, a name and possibly
 * an element pair, and the encoder and decoder work from the same tags. The archive tests share
 * one structure, SArchiveOuter, whose tags run from 0 without gaps, and one filled value of it;
 * they compare what comes back with that value. Bad input is expected to give an empty result,
 * except for a malformed extension handed straight to pairFromExtStr, which throws.
 */
#include "app/protocol/wire/JceObject.h"

#include <gtest/gtest.h>

#include <set>

#include "app/protocol/wire/StatServant.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "app/protocol/wire/UniPacket.h"
#include "platform/core/PropertyList.h"

TEST(JcePropertyInfo, ParsesFieldDeclarations) {
    // The letter after the tag decides the flag: "o" is optional and gives 0, "r" is required and
    // gives 1. The parsed name takes the prefix "jce_" in place of everything before it.
    auto device = JcePropertyInfo::parse("jcev2_p_1_o_uDevice");
    // ASSERT rather than EXPECT, because the lines below dereference the result; a failed parse
    // must end the test here.
    ASSERT_TRUE(device);
    EXPECT_EQ(device->tag, 1);
    EXPECT_EQ(device->flag, 0);
    EXPECT_EQ(device->name, "jce_uDevice");
    EXPECT_FALSE(device->ext);

    // "__x_" separates the name from the element type. In "VONSNumber", V opens a list and O
    // introduces the class name NSNumber, so the list has a value part and no key.
    auto logs = JcePropertyInfo::parse("jcev2_p_2_r_vecLogs__x_VONSNumber");
    ASSERT_TRUE(logs);
    EXPECT_EQ(logs->tag, 2);
    EXPECT_EQ(logs->flag, 1);
    EXPECT_EQ(logs->name, "jce_vecLogs");
    ASSERT_TRUE(logs->ext);
    EXPECT_EQ(logs->ext->kind, JcePair::Kind::List);
    EXPECT_EQ(logs->ext->value->className, "NSNumber");

    // One broken rule per string: a tag that is not a number, no name, an underscore inside the
    // name, a foreign prefix, a tag too large for one byte, an extension that is a bare class, and
    // an unknown extension letter. The last two show that parse reports a bad extension as an
    // empty result, not as an exception.
    for (const char* bad : {"jcev2_p_x_r_name", "jcev2_p_1_r", "jcev2_p_1_r_a_b", "other_p_1_r_name",
                            "jcev2_p_300_r_name", "jcev2_p_1_r_v__x_OSStory", "jcev2_p_1_r_v__x_Qfoo"}) {
        EXPECT_FALSE(JcePropertyInfo::parse(bad)) << bad;
    }
}

TEST(JcePair, ParsesExtensions) {
    // After M come two digits giving the length of the key's text: "ONSString" is 9 characters,
    // hence 09. Whatever follows the key is the value, here a second map from NSString to NSData,
    // so the parser has to recurse.
    JcePair attributes = JcePair::pairFromExtStr("M09ONSStringM09ONSStringONSData");
    ASSERT_EQ(attributes.kind, JcePair::Kind::Map);
    EXPECT_EQ(attributes.key->className, "NSString");
    ASSERT_EQ(attributes.value->kind, JcePair::Kind::Map);
    EXPECT_EQ(attributes.value->key->className, "NSString");
    EXPECT_EQ(attributes.value->value->className, "NSData");

    EXPECT_THROW(JcePair::pairFromExtStr("V" + std::string(127, 'O')), JceException); // 128 characters
    EXPECT_NO_THROW(JcePair::pairFromExtStr("VO" + std::string(125, 'S')));           // 127 characters
    EXPECT_THROW(JcePair::pairFromExtStr("OSStory"), JceException);                   // a class, not a pair
    // The key length needs two digits, so a single 9 is refused even before the key is looked at.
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
    // Held in a std::function because the lambda calls itself: it captures its own variable by
    // reference, which an auto variable would not allow. It walks down nested pairs until it
    // reaches class names.
    std::function<void(const JcePair&, const std::string&)> checkClasses = [&](const JcePair& pair,
                                                                               const std::string& where) {
        if (pair.kind == JcePair::Kind::Class) {
            static const std::set<std::string> builtIn = {"NSNumber", "NSString", "NSData"};
            EXPECT_TRUE(builtIn.count(pair.className) || registry.find(pair.className))
                << where << " names unknown class " << pair.className;
            return;
        }
        // A list has no key, so the key is tested before it is followed; a list or map has a
        // value, which is followed without a test.
        if (pair.key) checkClasses(*pair.key, where);
        checkClasses(*pair.value, where);
    };
    for (const auto& [name, entry] : registry.entries()) {
        // Starts below zero so that a first tag of 0 counts as ascending. The comparison is
        // strict, so a repeated tag fails as well.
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
        // Encoding the decoded object again and comparing bytes works through the base interface,
        // without knowing the concrete type of each entry.
        EXPECT_EQ(back->toData(), data) << name;
        // decode takes the name with or without the "GW." that jceType puts in front. Unarchiving
        // is stricter and refuses the prefixed form.
        EXPECT_EQ(registry.decode("GW." + name, *data) != nullptr, true);
    }
    EXPECT_FALSE(registry.create("SNoSuchThing"));
    // 0x0C is a well-formed field, tag 0 holding zero, so the refusal comes from the unknown name.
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
    // A head byte holds the tag in its high four bits and the type in its low four. 0x0A opens a
    // structure at tag 0, 0x0C, 0x1C and 0x2C are zeros at tags 0, 1 and 2 inside it, and 0x0B
    // closes it.
    EXPECT_EQ(*req.toData(), (JceBytes{0x0A, 0x0C, 0x1C, 0x2C, 0x0B}));
    // A reply that lacks an optional field keeps the default (uCount 1).
    auto report = JceObject::fromData<SCommReport>(JceBytes{0x00, 0x02, 0x10, 0x07});
    ASSERT_TRUE(report);
    // Heads 0x00 and 0x10 announce one-byte integers at tags 0 and 1, followed by the values 2 and
    // 7. Nothing is sent for tag 2, which is uCount.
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
    // Empty text costs two bytes: the head byte and a length byte of 0. An absent one costs
    // nothing, which is how a reader tells the two apart.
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
    // The quotation marks appear without backslashes because a plain text field is not put into
    // JSON form.
    EXPECT_NE(text.find("\tjcev2_p_1_r_strName: A \"tale\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tjcev2_p_8_o_sLogo: (null)\n"), std::string::npos) << text;
    // Only the opening of the list is matched, so the test does not depend on how SRFile's own
    // fields are printed.
    EXPECT_NE(text.find("\tjcev2_p_10_o_vecRes__x_VOSRFile: [{"), std::string::npos) << text;
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

namespace {

class EGenderHelper : public JceEnumHelper {
public:
    // This name is all the base class is given to work out the prefix "EGender_", which eto_s
    // strips and _stoe puts back before calling stoe. Renaming it would break both short forms.
    EGenderHelper() : JceEnumHelper("EGenderHelper") {}
    std::optional<std::string> etos(int32_t v) const override {
        if (v == 1) return "EGender_MALE";
        if (v == 2) return "EGender_FEMALE";
        // A value that is known but has empty text, as distinct from an unknown one; eto_s is
        // expected to answer nullopt for both.
        if (v == 3) return "";
        return std::nullopt;
    }
    int32_t stoe(const std::string& s) const override {
        if (s == "EGender_MALE") return 1;
        if (s == "EGender_FEMALE") return 2;
        // INT32_MIN means "no such name", the same answer the base class gives, so 0 and other
        // ordinary values stay usable as enumerators.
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

// ---------------------------------------------------------------------------------------- archiving

namespace {

// A structure of every kind of field, nested, with defaults that unarchiving must not bring back.
struct SArchiveInner : JceObjectV2 {
    int32_t iCount = 5;
    std::optional<std::string> sNote = std::string("default note");
    JceBytes vData;
    JCE_STRUCT(SArchiveInner, JCE_R(0, iCount), JCE_O(1, sNote), JCE_O(2, vData))
};

// Declared in tag order with tags 0 to 18, so a field's index in propertyInfos equals its tag; the
// table of types further down relies on this. Tags 15 and up do not fit in the four tag bits of a
// head byte and need a second byte, so both head forms are covered. Adding a field means extending
// that table too.
struct SArchiveOuter : JceObjectV2 {
    int8_t cSigned = 0;
    uint8_t cUnsigned = 0;
    bool bOn = false;
    int16_t sShort = 0;
    uint16_t uShort = 0;
    int32_t iInt = 0;
    uint32_t uInt = 7;
    int64_t lLong = 0;
    float fRatio = 0;
    double dValue = 0;
    std::string strName;
    JceBytes vBytes;
    std::vector<SArchiveInner> vecItems;
    std::map<std::string, std::vector<int32_t>> mapLists;
    std::map<int32_t, SArchiveInner> mapItems;
    SArchiveInner stHead;
    std::optional<SArchiveInner> stTail;
    std::optional<std::string> strOptional = std::string("default text");
    JceNumber nAny;
    JCE_STRUCT(SArchiveOuter, JCE_R(0, cSigned), JCE_R(1, cUnsigned), JCE_R(2, bOn), JCE_R(3, sShort),
               JCE_R(4, uShort), JCE_R(5, iInt), JCE_O(6, uInt), JCE_R(7, lLong), JCE_R(8, fRatio),
               JCE_R(9, dValue), JCE_R(10, strName), JCE_R(11, vBytes), JCE_R(12, vecItems),
               JCE_R(13, mapLists), JCE_O(14, mapItems), JCE_R(15, stHead), JCE_O(16, stTail),
               JCE_O(17, strOptional), JCE_R(18, nAny))
};

JCE_DEFINE(SArchiveInner)
JCE_DEFINE(SArchiveOuter)

SArchiveOuter filledOuter() {
    SArchiveOuter o;
    // Each integer would change if read with the wrong sign or width: 200 as a signed byte is -56,
    // and 60000 as a signed 16-bit number is -5536.
    o.cSigned = -100;
    o.cUnsigned = 200;
    o.bOn = true;
    o.sShort = -30000;
    o.uShort = 60000;
    o.iInt = -2000000000;
    o.uInt = 4000000000u;
    o.lLong = -9000000000000000000;
    // Both fractions are exact in binary, so the round trip can be compared with plain equality.
    o.fRatio = 1.5f;
    o.dValue = -0.125;
    o.strName = "小白兔 \"quoted\"";
    // Includes a zero byte, which would end a C string, and 0x0B, which elsewhere closes a
    // structure; the reader must go by the stored length.
    o.vBytes = {0x00, 0xFF, 0x0B, 0x7F};
    SArchiveInner a;
    // 0 differs from the default of 5, while b keeps the 5. Likewise b's empty note is present,
    // which is not the same as absent.
    a.iCount = 0;
    a.sNote = "note";
    a.vData = {1, 2, 3};
    SArchiveInner b;
    b.sNote = "";
    o.vecItems = {a, b};
    o.mapLists = {{"", {}}, {"odd", {1, 3, -5}}};
    o.mapItems = {{-1, b}, {42, a}};
    o.stHead = a;
    o.stTail = b;
    // Absent although the structure has a default, so a reader that restores defaults is caught.
    o.strOptional.reset();
    // Too large for 32 bits, so it has to travel in the eight-byte integer form.
    o.nAny = JceNumber{JceNumber::Kind::Int64, 1234567890123, 0};
    return o;
}

std::string bytesText(const JceBytes& b) {
    // The size is passed along so that zero bytes inside the data do not cut the text short.
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

} // namespace

TEST(JceArchive, ANestedStructureComesBackAsItWasArchived) {
    const SArchiveOuter outer = filledOuter();
    auto bytes = outer.archivedData();
    ASSERT_TRUE(bytes);

    // The archive: the class name, and the encoded fields as one data object.
    auto root = core::PropertyList::parse(*bytes);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->is_object());
    EXPECT_EQ(root->size(), 2u) << root->dump();
    EXPECT_EQ(root->value("$class", ""), "SArchiveOuter");
    ASSERT_TRUE(root->contains("data"));
    EXPECT_EQ(core::PropertyList::dataValue((*root)["data"]), bytesText(*outer.toData()));

    auto back = JceObject::unarchive<SArchiveOuter>(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, outer);
    // A field the archive left out comes back plain, not with the structure's default: the optional text
    // stays absent, where a decode into a new object gives it its default.
    EXPECT_FALSE(back->strOptional);
    auto decoded = JceObject::fromData<SArchiveOuter>(*outer.toData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->strOptional, "default text");
    // Only the archived object itself starts plain: a nested structure is made as the decoder makes it,
    // with its defaults, so a note left out of a nested one reads as its default.
    SArchiveOuter noNote = outer;
    noNote.stHead.sNote.reset();
    auto nested = JceObject::unarchive<SArchiveOuter>(*noNote.archivedData());
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->stHead.sNote, "default note");

    // Read into an object that holds other values: none of them survives.
    SArchiveOuter reused = filledOuter();
    // The differences run both ways: text the archive lacks must be cleared, while the tail and
    // the map, emptied here, must be filled again.
    reused.strOptional = "old";
    reused.stTail.reset();
    reused.mapItems.clear();
    ASSERT_TRUE(reused.initWithArchivedData(*bytes));
    EXPECT_EQ(reused, outer);

    // The keyed form alone, as an enclosing archive would hold it.
    auto coder = outer.encodeWithCoder();
    ASSERT_TRUE(coder);
    SArchiveOuter fromCoder;
    ASSERT_TRUE(fromCoder.initWithCoder(*coder));
    EXPECT_EQ(fromCoder, outer);
}

TEST(JceArchive, TheRegistryMakesTheClassTheArchiveNames) {
    SStory story;
    story.uID = 1001;
    story.strName = "龟兔赛跑";
    SRFile file;
    file.strUrl = "http://h/a.mp3";
    file.uSize = 1000;
    file.uVer = 2;
    story.vecRes = std::vector<SRFile>{file};
    auto bytes = story.archivedData();
    ASSERT_TRUE(bytes);
    auto object = JceRegistry::shared().unarchive(*bytes);
    ASSERT_TRUE(object);
    // The registry returns a base pointer, so the cast proves that the object really is an SStory
    // before its fields are compared.
    auto* back = dynamic_cast<SStory*>(object.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, story);
    EXPECT_FALSE(JceObject::unarchive<SRFile>(*bytes)) << "an archive of another class";
}

TEST(JceArchive, ADamagedArchiveIsRefused) {
    const SArchiveOuter outer = filledOuter();
    const std::string good = *outer.archivedData();
    // These two helpers build archives by hand, so that a case can spoil one part and keep the
    // container itself readable.
    auto archive = [](const core::Json& root) { return *core::PropertyList::toBinary(root); };
    auto data = [](const JceBytes& b) { return core::PropertyList::makeData(bytesText(b)); };
    const JceBytes encoded = *outer.toData();
    JceBytes cut(encoded.begin(), encoded.begin() + static_cast<long>(encoded.size() / 2));
    JceBytes hugeList = {0x09, 0x02, 0x7F, 0xFF, 0xFF, 0xFF}; // tag 0 list of 2^31-1 elements
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The early cases damage the container, the later ones its class name or its data. A binary
    // property list ends in a fixed trailer, so losing a single byte is enough to make it
    // unreadable. "AAAA" is refused because it is a string where a data object is expected.
    const Case cases[] = {
        {"empty", ""},
        {"not a property list", "{\"data\": 1}"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"an array", archive(core::Json::array({"SArchiveOuter"}))},
        {"no class", archive({{"data", data(encoded)}})},
        {"another class", archive({{"$class", "SStory"}, {"data", data(encoded)}})},
        {"a class that is a number", archive({{"$class", 5}, {"data", data(encoded)}})},
        {"no data", archive({{"$class", "SArchiveOuter"}})},
        {"data as text", archive({{"$class", "SArchiveOuter"}, {"data", "AAAA"}})},
        {"empty data", archive({{"$class", "SArchiveOuter"}, {"data", data({})}})},
        {"data cut in half", archive({{"$class", "SArchiveOuter"}, {"data", data(cut)}})},
        {"a list longer than its data", archive({{"$class", "SArchiveOuter"}, {"data", data(hugeList)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(JceObject::unarchive<SArchiveOuter>(c.bytes));
    }
    // Through the registry, by the class the archive names.
    SStory story;
    JceBytes storyBytes = *story.toData();
    JceBytes storyCut(storyBytes.begin(), storyBytes.end() - 1);
    // The archive in good is intact, but it names SArchiveOuter, which the shared registry does
    // not know.
    for (const std::string& bytes :
         {std::string(), good, archive({{"$class", "SNoSuchThing"}, {"data", data(storyBytes)}}),
          archive({{"$class", "GW.SStory"}, {"data", data(storyBytes)}}),
          archive({{"$class", "SStory"}, {"data", data(storyCut)}})}) {
        EXPECT_FALSE(JceRegistry::shared().unarchive(bytes));
    }
    // The control case: the same story bytes, uncut and under the bare class name, are accepted,
    // so the refusals above come from the name or the missing byte.
    EXPECT_TRUE(JceRegistry::shared().unarchive(archive({{"$class", "SStory"}, {"data", data(storyBytes)}})));
}

TEST(JcePropertyInfo, TypesAndDescriptionsOfEveryKindOfField) {
    const auto infos = jce::propertyInfos<SArchiveOuter>();
    struct Case {
        const char* name;
        const char* type;
    };
    // The types follow Objective-C type encodings: a letter for a scalar, upper case for its
    // unsigned form, and @ with a quoted class for an object. Being optional leaves no mark here,
    // so stHead and stTail read alike; only the flag tells them apart.
    const Case cases[] = {
        {"jce_cSigned", "c"},
        {"jce_cUnsigned", "C"},
        {"jce_bOn", "B"},
        {"jce_sShort", "s"},
        {"jce_uShort", "S"},
        {"jce_iInt", "i"},
        {"jce_uInt", "I"},
        {"jce_lLong", "q"},
        {"jce_fRatio", "f"},
        {"jce_dValue", "d"},
        {"jce_strName", "@\"NSString\""},
        {"jce_vBytes", "@\"NSData\""},
        {"jce_vecItems", "@\"NSArray\""},
        {"jce_mapLists", "@\"NSDictionary\""},
        {"jce_mapItems", "@\"NSDictionary\""},
        {"jce_stHead", "@\"SArchiveInner\""},
        {"jce_stTail", "@\"SArchiveInner\""},
        {"jce_strOptional", "@\"NSString\""},
        {"jce_nAny", "@\"NSNumber\""},
    };
    // Must hold before the loop, which indexes both arrays with the same counter.
    ASSERT_EQ(infos.size(), std::size(cases));
    for (size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(infos[i].name, cases[i].name);
        EXPECT_EQ(infos[i].type, cases[i].type) << cases[i].name;
        EXPECT_EQ(infos[i].tag, static_cast<int32_t>(i));
    }

    EXPECT_EQ(infos[6].description(), "{\n"
                                      "    tag      : 6\n"
                                      "    required : 0\n"
                                      "    name     : jce_uInt\n"
                                      "    type     : I\n"
                                      "    ext      : (null)\n"
                                      "}\n");
    EXPECT_EQ(infos[12].description(), "{\n"
                                       "    tag      : 12\n"
                                       "    required : 1\n"
                                       "    name     : jce_vecItems\n"
                                       "    type     : @\"NSArray\"\n"
                                       "    ext      : <(null), SArchiveInner>\n"
                                       "}\n");
    // A pair names the classes of its parts: a part that is itself a list or map is a pair.
    EXPECT_EQ(infos[13].ext->description(), "<NSString, JcePair>");
    // An int32_t key is described as NSNumber, the class that stands for numbers inside lists and
    // maps.
    EXPECT_EQ(infos[14].ext->description(), "<NSNumber, SArchiveInner>");

    // The registry's structures carry the same.
    const auto* attributes = JceRegistry::shared().find("UniAttribute");
    ASSERT_TRUE(attributes);
    ASSERT_EQ(attributes->properties.size(), 1u);
    EXPECT_EQ(attributes->properties[0].description(), "{\n"
                                                       "    tag      : 0\n"
                                                       "    required : 1\n"
                                                       "    name     : jce_uniAttributes\n"
                                                       "    type     : @\"NSDictionary\"\n"
                                                       "    ext      : <NSString, JcePair>\n"
                                                       "}\n");
    const auto* report = JceRegistry::shared().find("SCommReport");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->properties.at(0).type, "i");
    EXPECT_EQ(report->properties.at(2).type, "I");
    // Flag 0 marks uCount as optional, which is why a reply without tag 2 decodes with its
    // default.
    EXPECT_EQ(report->properties.at(2).flag, 0);
}
