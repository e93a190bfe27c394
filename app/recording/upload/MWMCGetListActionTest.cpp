// The cloud list against the local content server: recordings uploaded and then deleted on the server are
// matched with the local rows, and only a complete list clears the server state of the rows it no longer
// holds.
#include "app/recording/upload/MWMCGetListAction.h"

#include <algorithm>
#include <map>

#include "app/account/MWAccountCommonMethod.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/recording/upload/MWMCModifyAction.h"
#include "app/recording/upload/UploadTestSupport.h"

namespace {

using upload_test::bytesOf;

class ListRecorder : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& e) override {
        errors.push_back(e);
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& d) override {
        if (auto list = d.as<MWListInfo>()) {
            std::vector<int32_t> ids;
            for (const auto& v : list->result())
                if (auto entry = v.as<MWParticipatedData>()) ids.push_back(entry->recordID);
            lists.push_back(ids);
        }
    }
    bool done() const { return !errors.empty() || !lists.empty(); }
    std::vector<core::Error> errors;
    std::vector<std::vector<int32_t>> lists;
};

class CloudListTest : public UploadTestHome {
protected:
    std::shared_ptr<ListRecorder> fetch() {
        auto recorder = std::make_shared<ListRecorder>();
        auto action = std::make_shared<MWMCGetListAction>();
        action->setActionDelegate(recorder);
        action->start();
        EXPECT_TRUE(waitFor([&] { return recorder->done(); }));
        EXPECT_FALSE(action->isSending());
        return recorder;
    }
    // The server id of each row that still has one, by display name.
    static std::map<std::string, std::optional<std::string>> serverIDs() {
        std::map<std::string, std::optional<std::string>> out;
        auto rows = CDRecord::findAllWithError();
        EXPECT_TRUE(rows);
        for (const auto& row : rows.value())
            out[row->display_name().value_or("")] = row->upload_GWService_ID();
        return out;
    }
    // A row the server once held: an id and the server fields the clean-up empties.
    std::shared_ptr<CDRecord> formerUpload(const std::string& name, const std::string& id) {
        auto record = makeRecord(name, bytesOf(2000, 5));
        record->setUpload_GWService_ID(id);
        record->setAudioUrl(std::string("http://old/" + id + ".mp3"));
        record->setServer_update_ts(kNoon - 100);
        EXPECT_TRUE(CDRecord::saveCurrentContext());
        return record;
    }
};

TEST_F(CloudListTest, RowsTheServerNoLongerListsLoseTheirServerStateAndTheOthersKeepIt) {
    auto a = makeRecord("小红帽", bytesOf(4000, 1));
    auto b = makeRecord("三只小猪", bytesOf(5000, 2));
    for (const auto& r : {a, b})
        manager()->addOneUploadActionToQueue(r);
    ASSERT_TRUE(waitForIdleQueue());
    formerUpload("旧录音", "6999");
    makeRecord("本地录音", bytesOf(1000, 3));
    ASSERT_EQ(serverIDs()["小红帽"], "7001");
    ASSERT_EQ(serverIDs()["三只小猪"], "7002");

    auto first = fetch();
    ASSERT_TRUE(first->errors.empty());
    ASSERT_EQ(first->lists.size(), 1u);
    ASSERT_GE(first->lists[0].size(), 2u);
    EXPECT_EQ(first->lists[0][0], 7002) << "the newest upload first";
    EXPECT_EQ(first->lists[0][1], 7001);
    auto ids = serverIDs();
    EXPECT_EQ(ids["小红帽"], "7001");
    EXPECT_EQ(ids["三只小猪"], "7002");
    EXPECT_EQ(ids["旧录音"], std::nullopt) << "the server never listed 6999";
    EXPECT_EQ(ids["本地录音"], std::nullopt);
    auto rows = CDRecord::findAllWithError();
    ASSERT_TRUE(rows);
    for (const auto& row : rows.value()) {
        if (row->display_name() == "旧录音") {
            EXPECT_FALSE(row->audioUrl());
            EXPECT_FALSE(row->server_update_ts());
        }
    }

    // Deleted on the server: the next list no longer holds it, and its row is cleaned.
    auto remover = std::make_shared<MWMCRemoveOneAction>("7001");
    remover->start();
    ASSERT_TRUE(waitFor([] { return !content_server::UploadServant::shared().deletes().empty(); }));
    ASSERT_TRUE(waitFor([&] { return remover->service() == nullptr; }));
    auto second = fetch();
    ASSERT_EQ(second->lists.size(), 1u);
    EXPECT_EQ(std::count(second->lists[0].begin(), second->lists[0].end(), 7001), 0);
    ids = serverIDs();
    EXPECT_EQ(ids["小红帽"], std::nullopt);
    EXPECT_EQ(ids["三只小猪"], "7002");
}

// Paging goes on until the server's total; a list that stops short of it, a refused login or no login at
// all clears nothing.
TEST_F(CloudListTest, OnlyACompleteListClearsAnythingAndErrorsAreMapped) {
    formerUpload("旧录音", "6999");
    std::vector<int64_t> lastIDs;
    auto serve = [&](int64_t total, std::vector<std::vector<int64_t>> pages) {
        lastIDs.clear();
        server().protocol().handleCommand(508, [&lastIDs, total, pages](const core::Json& envelope) {
            const int64_t last = envelope["request"].value("lastid", int64_t{0});
            lastIDs.push_back(last);
            const size_t index = lastIDs.size() - 1;
            core::Json items = core::Json::array();
            if (index < pages.size())
                for (int64_t id : pages[index])
                    items.push_back(
                        core::Json{{"id", id}, {"name", "n"}, {"state", 0}, {"user", {{"id", 4096}}}});
            return core::Json{
                {"ret", 0}, {"domain", "http://d/"}, {"response", {{"total", total}, {"itemlist", items}}}};
        });
    };

    // Two pages make the whole list: 6999 is on the second.
    serve(3, {{7005, 7004}, {6999}});
    auto whole = fetch();
    ASSERT_EQ(whole->lists.size(), 1u);
    EXPECT_EQ(whole->lists[0], (std::vector<int32_t>{7005, 7004, 6999}));
    EXPECT_EQ(lastIDs, (std::vector<int64_t>{0, 7004}));
    EXPECT_EQ(serverIDs()["旧录音"], "6999");

    // The server stops short of its total (or repeats a page): nothing is taken as gone.
    for (const auto& pages :
         {std::vector<std::vector<int64_t>>{{7005}, {}}, std::vector<std::vector<int64_t>>{{7005}, {7005}}}) {
        serve(5, pages);
        auto partial = fetch();
        ASSERT_EQ(partial->errors.size(), 1u);
        EXPECT_EQ(partial->errors[0].domain, MWMCGetListAction::kErrorDomain);
        EXPECT_EQ(partial->errors[0].code, -10000);
        EXPECT_EQ(serverIDs()["旧录音"], "6999");
    }

    // The login is refused: signed out, -30001, no list matched. (The sign-out itself empties the rows'
    // server state on the work queue when the logout manager is installed, so the rows are not looked at
    // here: the list clears rows only by matching a complete list, and it reports every match.)
    server().protocol().handleCommand(508, [](const core::Json&) { return core::Json{{"ret", 12}}; });
    auto refused = fetch();
    ASSERT_EQ(refused->errors.size(), 1u);
    EXPECT_EQ(refused->errors[0].code, -30001);
    EXPECT_EQ(refused->errors[0].domain, MWMCGetListAction::kErrorDomain);
    EXPECT_TRUE(refused->lists.empty());
    EXPECT_FALSE(MWAccountCommonMethod::isLogin());

    // Signed out: -30002 at once, nothing sent.
    const size_t asked = server().protocol().requestCount("/micro_cloud/");
    auto signedOut = fetch();
    ASSERT_EQ(signedOut->errors.size(), 1u);
    EXPECT_EQ(signedOut->errors[0].code, -30002);
    EXPECT_EQ(server().protocol().requestCount("/micro_cloud/"), asked);
    EXPECT_TRUE(signedOut->lists.empty());
}

} // namespace
