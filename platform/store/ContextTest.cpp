// Contexts over a real database file: identity, typed attributes, relationships with their inverses,
// delete rules, pending changes in fetches, reset.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

std::vector<int64_t> numbers(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                             const std::string& key) {
    std::vector<int64_t> out;
    for (const auto& o : objects)
        out.push_back(o->integer(key));
    std::sort(out.begin(), out.end());
    return out;
}

class ContextTest : public ::testing::Test {
protected:
    ContextTest() : path_((dir_ / "c.sqlite").string()) { reopen(); }

    // A fresh store object and context on the same file: what the next launch would see.
    void reopen() {
        if (store_) store_->reset();
        ctx_.reset();
        store_ = Store::create(path_, testing::makeLibraryModel());
        ctx_ = store_->mainContext();
    }

    std::shared_ptr<ManagedObject> insert(const std::string& entity, const std::string& key, Value v) {
        auto o = ctx_->insertNewObject(entity);
        o->setValue(key, std::move(v));
        return o;
    }

    std::vector<std::shared_ptr<ManagedObject>> all(const std::string& entity) {
        auto r = ctx_->execute(FetchRequest(entity));
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.value() : std::vector<std::shared_ptr<ManagedObject>>{};
    }

    std::shared_ptr<ManagedObject> only(const std::string& entity) {
        auto objects = all(entity);
        EXPECT_EQ(objects.size(), 1u);
        return objects.empty() ? nullptr : objects[0];
    }

    testing_support::TempDir dir_;
    std::string path_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<Context> ctx_;
};

TEST_F(ContextTest, OneObjectPerRowPerContext) {
    auto s = insert("Story", "storyID", 7);
    ASSERT_TRUE(ctx_->save());
    ObjectID id = s->objectID();

    EXPECT_EQ(only("Story"), s);
    EXPECT_EQ(ctx_->objectWithID(id), s);
    FetchRequest r("Story");
    r.predicate = Key("storyID") == 7;
    EXPECT_EQ(ctx_->execute(r).value().at(0), s);

    // Another context of the same store has its own object for the row, with the saved values.
    auto offline = Context::create(nullptr, store_->model(), path_); // a store that failed to open
    EXPECT_FALSE(offline->existingObjectWithID(id).ok());
    EXPECT_FALSE(offline->execute(FetchRequest("Story")).ok());
    auto coordinator = Coordinator::open(path_, store_->model());
    ASSERT_TRUE(coordinator.ok());
    auto second = Context::create(coordinator.value(), store_->model(), path_);
    auto there = second->existingObjectWithID(id);
    ASSERT_TRUE(there.ok());
    EXPECT_NE(there.value(), s);
    EXPECT_EQ(there.value()->integer("storyID"), 7);
    EXPECT_EQ(second->objectWithID(id), there.value());

    // Ids are permanent from insertion, and distinct across contexts of one store.
    auto a = ctx_->insertNewObject("Story");
    auto b = second->insertNewObject("Story");
    EXPECT_NE(a->objectID().key, b->objectID().key);
    EXPECT_FALSE(second->existingObjectWithID(ObjectID{path_, "Story", 999999}).ok());
    EXPECT_EQ(second->objectWithID(ObjectID{"/elsewhere.sqlite", "Story", id.key}), nullptr);
    // An id naming the wrong entity finds nothing and does not hide the real row.
    auto third = Context::create(coordinator.value(), store_->model(), path_);
    EXPECT_FALSE(third->existingObjectWithID(ObjectID{path_, "Folder", id.key}).ok());
    auto real = third->existingObjectWithID(id);
    ASSERT_TRUE(real.ok());
    EXPECT_EQ(real.value()->entity().name, "Story");
}

TEST_F(ContextTest, AttributesKeepTheirTypesThroughTheFile) {
    auto s = ctx_->insertNewObject("Story");
    EXPECT_EQ(s->boolean("isVideo", true), false); // the declared default
    s->setValue("storyID", int64_t(1) << 40);
    s->setValue("small", 70000); // wraps to 16 bits, as the stored width does
    s->setValue("orderby", int64_t(1) << 33 | 5);
    s->setValue("score", 2.5);
    s->setValue("isVideo", 3);
    s->setValue("added", Date{1.5e9 + 0.25});
    s->setValue("stamps", Bytes{});
    s->setValue("info", core::Json{{"1_4_fav", {{"stamp", 123456789012345}}}});
    s->setValue("name", "故事");
    s->setValue("scratch", 9);
    s->setValue("nosuch", 1); // logged, ignored
    s->setValue("name", 5);   // wrong kind: logged, becomes nil
    s->setValue("name", "故事 2");
    EXPECT_EQ(s->integer("scratch"), 9);
    ASSERT_TRUE(ctx_->save());

    reopen();
    auto t = only("Story");
    EXPECT_EQ(t->integer("storyID"), int64_t(1) << 40);
    EXPECT_EQ(t->integer("small"), 4464);
    EXPECT_EQ(t->integer("orderby"), 5);
    EXPECT_DOUBLE_EQ(t->real("score"), 2.5);
    EXPECT_TRUE(t->value("isVideo") == Value(1));
    EXPECT_EQ(t->date("added").value(), 1.5e9 + 0.25);
    EXPECT_TRUE(t->value("stamps").isBytes()); // empty data is not nil
    EXPECT_EQ(t->json("info")["1_4_fav"]["stamp"].get<int64_t>(), 123456789012345);
    EXPECT_EQ(t->string("name"), "故事 2");
    EXPECT_TRUE(t->value("scratch").isNull()); // transient: never stored
    EXPECT_TRUE(t->value("nosuch").isNull());
    EXPECT_FALSE(t->date("nosuch").has_value());
}

TEST_F(ContextTest, ManyToManyKeepsBothSidesInMemoryAndInTheFile) {
    auto fav = insert("Folder", "name", "fav");
    auto list = insert("Folder", "name", "list");
    auto s1 = insert("Story", "storyID", 1);
    auto s2 = insert("Story", "storyID", 2);
    fav->addObject("storys", s1);
    fav->addObject("storys", s2);
    s1->addObject("folders", list);
    fav->addObject("storys", s1); // already there: no change
    EXPECT_EQ(numbers(fav->objects("storys"), "storyID"), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(s1->count("folders"), 2u);
    EXPECT_TRUE(list->containsObject("storys", s1));
    ASSERT_TRUE(ctx_->save());

    reopen();
    FetchRequest r("Folder");
    r.predicate = Key("name") == "fav";
    auto fav2 = ctx_->execute(r).value().at(0);
    EXPECT_EQ(numbers(fav2->objects("storys"), "storyID"), (std::vector<int64_t>{1, 2}));
    auto story1 = fav2->objects("storys")[0]->integer("storyID") == 1 ? fav2->objects("storys")[0]
                                                                      : fav2->objects("storys")[1];
    EXPECT_EQ(story1->count("folders"), 2u);
    fav2->removeObject("storys", story1);
    EXPECT_EQ(story1->count("folders"), 1u); // the inverse followed
    ASSERT_TRUE(ctx_->save());

    reopen();
    FetchRequest s("Story");
    s.predicate = Key("storyID") == 1;
    auto again = ctx_->execute(s).value().at(0);
    ASSERT_EQ(again->count("folders"), 1u);
    EXPECT_EQ(again->objects("folders")[0]->string("name"), "list");
}

// A folder's members are counted from its links: each member once whatever other folders hold it, a member
// deleted is gone from the count, a link left in the file to a row that is gone (a damaged file) is not
// counted, and an object of another entity counts nothing — the same answers as fetching the members.
TEST_F(ContextTest, CountingAFoldersMembersMatchesFetchingThem) {
    auto fav = insert("Folder", "name", "fav");
    auto list = insert("Folder", "name", "list");
    auto empty = insert("Folder", "name", "empty");
    std::vector<std::shared_ptr<ManagedObject>> stories;
    for (int i = 1; i <= 5; ++i)
        stories.push_back(insert("Story", "storyID", i));
    for (int i = 0; i < 4; ++i)
        fav->addObject("storys", stories[size_t(i)]);
    list->addObject("storys", stories[0]);
    list->addObject("storys", stories[4]);
    ctx_->deleteObject(stories[3]);
    ASSERT_TRUE(ctx_->save());
    const int64_t favKey = fav->objectID().key;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        const std::string link = "INSERT INTO Z_Folder_storys (Z_SRC, Z_DST, Z_ORD) VALUES (" +
                                 std::to_string(favKey) + ", 999999, 99)";
        EXPECT_EQ(sqlite3_exec(db, link.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    reopen();
    struct Case {
        const char* name;
        std::optional<store::ObjectID> folder;
        size_t members;
    };
    const auto folderNamed = [&](const std::string& name) {
        FetchRequest r("Folder");
        r.predicate = Key("name") == name;
        return ctx_->execute(r).value().at(0)->objectID();
    };
    const Case cases[] = {
        {"three left of four, the dangling link not counted", folderNamed("fav"), 3},
        {"a member of two folders counted in each", folderNamed("list"), 2},
        {"an empty folder", folderNamed("empty"), 0},
        {"a story's id: no folder", stories[1]->objectID(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FetchRequest r("Story");
        r.predicate = Key("folders").contains(*c.folder);
        EXPECT_EQ(ctx_->count(r).value(), c.members);
        EXPECT_EQ(ctx_->execute(r).value().size(), c.members);
    }
    (void)empty;
}

TEST_F(ContextTest, OneToManyAndOrderedRelationships) {
    auto o1 = insert("Owner", "name", "one");
    auto o2 = insert("Owner", "name", "two");
    auto p = insert("Page", "number", 1);
    p->setObject("owner", o1);
    EXPECT_EQ(o1->count("pages"), 1u);
    o2->addObject("pages", p); // moves the page: its to-one and the old owner's list follow
    EXPECT_EQ(p->object("owner"), o2);
    EXPECT_EQ(o1->count("pages"), 0u);

    auto age = insert("Age", "ageID", 3);
    std::vector<std::shared_ptr<ManagedObject>> cats;
    for (int id : {30, 10, 20})
        cats.push_back(insert("Category", "categoryID", id));
    age->setObjects("categorys", cats);
    ASSERT_TRUE(ctx_->save());

    reopen();
    auto page = only("Page");
    EXPECT_EQ(page->object("owner")->string("name"), "two");
    auto a = only("Age");
    auto ordered = a->objects("categorys");
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0]->integer("categoryID"), 30);
    EXPECT_EQ(ordered[2]->integer("categoryID"), 20);
    a->setObjects("categorys", {ordered[2], ordered[0]});
    EXPECT_EQ(ordered[1]->count("ages"), 0u);
    ASSERT_TRUE(ctx_->save());

    reopen();
    auto b = only("Age")->objects("categorys");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0]->integer("categoryID"), 20);
    EXPECT_EQ(b[1]->integer("categoryID"), 30);
    EXPECT_EQ(all("Category").size(), 3u); // nullify removes links, not rows
}

// A save writes the links that changed, not the whole relationship again: two contexts that each add to
// one folder both keep their story, a story taken out and put back goes last (ordered or not), and a
// membership question on a relationship that was never loaded sees this context's unsaved changes.
TEST_F(ContextTest, LinkChangesAreWrittenAsChangesInOrder) {
    auto fav = insert("Folder", "name", "fav");
    auto age = insert("Age", "ageID", 1);
    std::vector<std::shared_ptr<ManagedObject>> stories, cats;
    for (int i = 1; i <= 4; ++i) {
        stories.push_back(insert("Story", "storyID", i));
        fav->addObject("storys", stories.back());
        cats.push_back(insert("Category", "categoryID", i));
        age->addObject("categorys", cats.back());
    }
    ASSERT_TRUE(ctx_->save());
    const ObjectID favID = fav->objectID(), ageID = age->objectID();

    // A second context on the same file; both start from the same stored folder.
    auto other = Context::create(Coordinator::open(path_, store_->model()).value(), store_->model(), path_);
    auto theirFav = other->existingObjectWithID(favID).value();
    auto theirStory = other->insertNewObject("Story");
    theirStory->setValue("storyID", 5);
    theirFav->addObject("storys", theirStory);
    fav->addObject("storys", insert("Story", "storyID", 6));
    ASSERT_TRUE(other->save());
    ASSERT_TRUE(ctx_->save());

    // Out and back in (a move to the end), and a plain removal, in both kinds of relationship.
    reopen();
    auto f = ctx_->existingObjectWithID(favID).value();
    auto a = ctx_->existingObjectWithID(ageID).value();
    auto story2 = ctx_->existingObjectWithID(stories[1]->objectID()).value();
    auto story3 = ctx_->existingObjectWithID(stories[2]->objectID()).value();
    auto cat1 = ctx_->existingObjectWithID(cats[0]->objectID()).value();
    auto cat3 = ctx_->existingObjectWithID(cats[2]->objectID()).value();
    f->removeObject("storys", story2);
    EXPECT_FALSE(f->containsObject("storys", story2));
    EXPECT_TRUE(f->containsObject("storys", story3));
    f->addObject("storys", story2);
    EXPECT_TRUE(f->containsObject("storys", story2));
    f->removeObject("storys", story3);
    EXPECT_FALSE(f->containsObject("storys", story3));
    a->removeObject("categorys", cat1);
    a->addObject("categorys", cat1);
    a->removeObject("categorys", cat3);
    const auto inMemory = [](const std::vector<std::shared_ptr<ManagedObject>>& objects, const char* key) {
        std::vector<int64_t> out;
        for (const auto& o : objects)
            out.push_back(o->integer(key));
        return out;
    };
    EXPECT_EQ(inMemory(f->objects("storys"), "storyID"), (std::vector<int64_t>{1, 4, 5, 6, 2}));
    EXPECT_EQ(inMemory(a->objects("categorys"), "categoryID"), (std::vector<int64_t>{2, 4, 1}));
    ASSERT_TRUE(ctx_->save());

    reopen();
    f = ctx_->existingObjectWithID(favID).value();
    a = ctx_->existingObjectWithID(ageID).value();
    EXPECT_EQ(inMemory(f->objects("storys"), "storyID"), (std::vector<int64_t>{1, 4, 5, 6, 2}));
    EXPECT_EQ(inMemory(a->objects("categorys"), "categoryID"), (std::vector<int64_t>{2, 4, 1}));
    EXPECT_EQ(ctx_->existingObjectWithID(stories[2]->objectID()).value()->count("folders"), 0u);
}

// Loading a relationship for many objects at once gives each what its first use would have loaded: the
// stored content in its order, with the unsaved changes made before on top, on every kind of storage
// (join table from either side, ordered, the inverse's column), across more objects than one statement
// takes; objects it cannot load for (inserted, another entity's) are left to load on first use.
TEST_F(ContextTest, LoadingARelationshipForManyObjectsAnswersWhatEachWouldLoad) {
    std::vector<std::shared_ptr<ManagedObject>> folders, owners;
    for (int f = 0; f < 3; ++f)
        folders.push_back(insert("Folder", "name", "folder " + std::to_string(f)));
    for (int o = 0; o < 2; ++o)
        owners.push_back(insert("Owner", "name", "owner " + std::to_string(o)));
    auto age = insert("Age", "ageID", 1);
    for (int i = 0; i < 300; ++i) {
        auto story = insert("Story", "storyID", i);
        for (int f = 0; f < 3; ++f)
            if (i % (f + 2) == 0) folders[size_t(f)]->addObject("storys", story);
        if (i % 3 == 0) continue; // some in no folder, with no page
        auto page = insert("Page", "number", i);
        page->setObject("owner", owners[size_t(i % 2)]);
        if (i % 7 == 0) age->addObject("categorys", insert("Category", "categoryID", i));
    }
    // An order that is not the keys' order.
    auto cats = age->objects("categorys");
    std::reverse(cats.begin(), cats.end());
    age->setObjects("categorys", cats);
    ASSERT_TRUE(ctx_->save());

    const auto stored = [&](const std::string& entity, int64_t number) {
        for (const auto& o : all(entity))
            for (const char* key : {"storyID", "number", "categoryID", "ageID"})
                if (o->entity().attributeNamed(key) && o->integer(key) == number) return o;
        for (const auto& o : all(entity))
            if (o->string("name") == (entity == "Folder" ? "folder " : "owner ") + std::to_string(number))
                return o;
        return std::shared_ptr<ManagedObject>();
    };
    // Unsaved changes made before the load, the same in both contexts.
    const auto change = [&](const std::string& entity) {
        if (entity == "Story") {
            stored("Story", 6)->removeObject("folders", stored("Folder", 0));
            stored("Story", 5)->addObject("folders", stored("Folder", 1));
        } else if (entity == "Folder") {
            stored("Folder", 2)->removeObject("storys", stored("Story", 4));
            stored("Folder", 2)->addObject("storys", stored("Story", 1));
        } else if (entity == "Owner") {
            stored("Page", 1)->setObject("owner", stored("Owner", 0));
        } else if (entity == "Age") {
            stored("Age", 1)->removeObject("categorys", stored("Category", 14));
            stored("Age", 1)->addObject("categorys", stored("Category", 14));
        } else if (entity == "Category") {
            stored("Category", 28)->removeObject("ages", stored("Age", 1));
        }
    };
    struct Case {
        const char* entity;
        const char* relationship;
    } cases[] = {{"Story", "folders"},
                 {"Folder", "storys"},
                 {"Owner", "pages"},
                 {"Age", "categorys"},
                 {"Category", "ages"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relationship);
        // Each object's first use, in a context of its own.
        reopen();
        change(c.entity);
        std::map<int64_t, std::vector<int64_t>> expected;
        const auto& r = *ctx_->entityForName(c.entity)->relationshipNamed(c.relationship);
        for (const auto& o : all(c.entity))
            expected[o->objectID().key] = o->relatedKeys(r);
        ASSERT_FALSE(expected.empty());

        // All of them at once, with an inserted object and one of another entity in the list (a new
        // store: a new model too).
        reopen();
        change(c.entity);
        auto objects = all(c.entity);
        auto fresh = ctx_->insertNewObject(c.entity);
        objects.push_back(fresh);
        objects.push_back(ctx_->insertNewObject(std::string(c.entity) == "Story" ? "Folder" : "Story"));
        ctx_->loadRelationship(objects, c.relationship);
        // Loaded now: nothing reads the file any more, even once it is gone.
        store_->reset();
        const auto& same = *ctx_->entityForName(c.entity)->relationshipNamed(c.relationship);
        std::map<int64_t, std::vector<int64_t>> loaded;
        for (const auto& o : objects)
            if (o != fresh && &o->entity() == ctx_->entityForName(c.entity))
                loaded[o->objectID().key] = o->relatedKeys(same);
        EXPECT_EQ(loaded, expected);
        EXPECT_TRUE(fresh->relatedKeys(same).empty());
    }
}

TEST_F(ContextTest, DeleteRules) {
    auto fav = insert("Folder", "name", "fav");
    auto s = insert("Story", "storyID", 1);
    fav->addObject("storys", s);
    auto owner = insert("Owner", "name", "o");
    for (int n : {1, 2})
        insert("Page", "number", n)->setObject("owner", owner);
    auto shelf = insert("Shelf", "name", "s");
    auto book = insert("Book", "title", "b");
    book->setObject("shelf", shelf);
    ASSERT_TRUE(ctx_->save());

    // Nullify: the story stays and no longer lists the folder.
    ctx_->deleteObject(fav);
    EXPECT_EQ(s->count("folders"), 0u);
    // Cascade: the owner's pages go with it.
    ctx_->deleteObject(owner);
    EXPECT_EQ(all("Page").size(), 0u); // pending deletions already left out of fetches
    ASSERT_TRUE(ctx_->save());

    // Deny: the save fails while the shelf holds a book, writes nothing, and keeps the changes pending.
    ctx_->deleteObject(shelf);
    auto refused = ctx_->save();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(ctx_->hasChanges());
    ctx_->deleteObject(book);
    ASSERT_TRUE(ctx_->save());

    reopen();
    EXPECT_EQ(all("Folder").size(), 0u);
    ASSERT_EQ(all("Story").size(), 1u);
    EXPECT_EQ(only("Story")->count("folders"), 0u);
    EXPECT_EQ(all("Owner").size(), 0u);
    EXPECT_EQ(all("Page").size(), 0u);
    EXPECT_EQ(all("Shelf").size(), 0u);
    EXPECT_EQ(all("Book").size(), 0u);
}

TEST_F(ContextTest, DeniedSaveLeavesTheFileAsItWas) {
    auto shelf = insert("Shelf", "name", "kept");
    insert("Book", "title", "b")->setObject("shelf", shelf);
    ASSERT_TRUE(ctx_->save());
    ctx_->deleteObject(shelf);
    insert("Shelf", "name", "new one");
    ASSERT_FALSE(ctx_->save().ok());

    reopen();
    auto shelves = all("Shelf");
    ASSERT_EQ(shelves.size(), 1u); // neither the deletion nor the insert of the failed save
    EXPECT_EQ(shelves[0]->string("name"), "kept");
    EXPECT_EQ(shelves[0]->count("books"), 1u);
}

TEST_F(ContextTest, FetchesSeePendingChanges) {
    for (int id : {1, 2, 3})
        insert("Story", "storyID", id);
    ASSERT_TRUE(ctx_->save());
    auto stories = all("Story");
    ctx_->deleteObject(stories[0]);
    stories[1]->setValue("storyID", 20);
    insert("Story", "storyID", 4);

    FetchRequest small("Story");
    small.predicate = Key("storyID") < 10;
    EXPECT_EQ(numbers(ctx_->execute(small).value(), "storyID"), (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(ctx_->count(small).value(), 2u);

    FetchRequest stored = small;
    stored.includesPendingChanges = false;
    EXPECT_EQ(numbers(ctx_->execute(stored).value(), "storyID"), (std::vector<int64_t>{1, 3, 20}));
}

TEST_F(ContextTest, ResetForgetsObjectsAndChanges) {
    auto s = insert("Story", "storyID", 1);
    ASSERT_TRUE(ctx_->save());
    s->setValue("storyID", 2);
    insert("Story", "storyID", 3);
    ctx_->reset();
    EXPECT_FALSE(ctx_->hasChanges());
    EXPECT_EQ(s->managedObjectContext(), nullptr);
    auto fresh = only("Story");
    EXPECT_NE(fresh, s);
    EXPECT_EQ(fresh->integer("storyID"), 1);
    EXPECT_TRUE(ctx_->save()); // nothing to write
}

TEST_F(ContextTest, AFailedSaveKeepsEveryChangeForTheNextOne) {
    auto shelf = insert("Shelf", "name", "kept");
    auto book = insert("Book", "title", "b");
    book->setObject("shelf", shelf);
    ASSERT_TRUE(ctx_->save());
    // New rows listed before a change to an older one: the save still writes in key order.
    for (int id : {3, 1, 2})
        insert("Story", "storyID", id);
    // Changed twice, then deleted: listed once, written once as a deletion.
    shelf->setValue("name", "renamed");
    shelf->setValue("name", "renamed again");
    ctx_->deleteObject(shelf);
    ASSERT_FALSE(ctx_->save().ok()); // the shelf still holds the book
    EXPECT_TRUE(ctx_->hasChanges());
    ctx_->deleteObject(book);
    ASSERT_TRUE(ctx_->save());
    EXPECT_FALSE(ctx_->hasChanges());

    reopen();
    EXPECT_EQ(all("Shelf").size(), 0u);
    EXPECT_EQ(all("Book").size(), 0u);
    EXPECT_EQ(numbers(all("Story"), "storyID"), (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(ContextTest, BulkInsertedRowsReadBackLikeSavedObjects) {
    auto book = insert("Book", "title", "kept");
    ASSERT_TRUE(ctx_->save());
    // Changes not saved yet: the bulk insert leaves them pending.
    auto pending = insert("Story", "storyID", 1);
    book->setValue("title", "changed");
    const std::vector<std::string> columns = {"storyID", "orderby", "name", "info", "score"};
    // Kinds that need coercion (a 64-bit number into a 32-bit column, an integer into a real one, text into
    // a transformable one), nulls, and a wrong kind (a number for a text column becomes nil).
    ASSERT_TRUE(ctx_->insertRows("Story", columns,
                                 {int64_t(2), int64_t(1) << 33 | 5, "two", "note", 3,     //
                                  int64_t(3), nullptr, nullptr, core::Json(nullptr), 0.5, //
                                  int64_t(4), 2.9, 44, core::Json{{"k", 1}}, nullptr}));
    EXPECT_TRUE(pending->isInserted());
    EXPECT_TRUE(book->isUpdated());
    ASSERT_TRUE(ctx_->save());

    reopen();
    auto stories = all("Story");
    ASSERT_EQ(stories.size(), 4u);
    std::sort(stories.begin(), stories.end(),
              [](const auto& a, const auto& b) { return a->integer("storyID") < b->integer("storyID"); });
    std::vector<int64_t> keys;
    for (const auto& s : stories)
        keys.push_back(s->key());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()); // keys never collide with objects'
    EXPECT_EQ(stories[1]->integer("orderby"), 5);
    EXPECT_EQ(stories[1]->string("name"), "two");
    EXPECT_EQ(stories[1]->json("info"), core::Json("note"));
    EXPECT_DOUBLE_EQ(stories[1]->real("score"), 3.0);
    EXPECT_TRUE(stories[1]->value("isVideo") == Value(0)); // not named: the declared default
    EXPECT_TRUE(stories[2]->value("orderby").isNull());
    EXPECT_TRUE(stories[2]->value("name").isNull());
    EXPECT_TRUE(stories[2]->value("info").isNull());
    EXPECT_EQ(stories[3]->integer("orderby"), 2);
    EXPECT_TRUE(stories[3]->value("name").isNull());
    EXPECT_EQ(stories[3]->json("info")["k"], 1);
    EXPECT_EQ(only("Book")->string("title"), "changed");
}

TEST_F(ContextTest, BulkInsertRejectsRowsItCannotWriteAndWritesNone) {
    struct Case {
        const char* what;
        std::string entity;
        std::vector<std::string> columns;
        std::vector<Value> values;
    };
    const std::vector<Case> cases = {
        {"unknown entity", "Nope", {"storyID"}, {1}},
        {"unknown attribute", "Story", {"storyID", "nosuch"}, {1, 2}},
        {"transient attribute", "Story", {"scratch"}, {1}},
        {"values not filling whole rows", "Story", {"storyID", "name"}, {1, "a", 2}},
        {"values without attributes", "Story", {}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ctx_->insertRows(c.entity, c.columns, c.values).ok());
    }
    EXPECT_TRUE(ctx_->insertRows("Story", {"storyID"}, {}).ok()); // no rows: nothing to do
    EXPECT_EQ(ctx_->count(FetchRequest("Story")).value(), 0u);
}

TEST(ContextWideEntityTest, ChangesAreTrackedForEveryAttributeOfAWideEntity) {
    // More attributes than fit one word of change bits.
    auto model = std::make_shared<Model>("Wide");
    auto& wide = model->entity("Wide");
    for (int i = 0; i < 70; ++i)
        wide.attribute("a" + std::to_string(i), AttributeType::Integer32);
    testing_support::TempDir dir;
    const std::string path = (dir / "w.sqlite").string();
    auto store = Store::create(path, model);
    auto ctx = store->mainContext();
    auto o = ctx->insertNewObject("Wide");
    o->setValue("a0", 1);
    o->setValue("a69", 2);
    ASSERT_TRUE(ctx->save());
    EXPECT_TRUE(o->changedKeys().empty());

    for (const char* key : {"a3", "a63", "a64", "a67"})
        o->setValue(key, 7);
    EXPECT_EQ(o->changedKeys(), (std::vector<std::string>{"a3", "a63", "a64", "a67"}));
    ASSERT_TRUE(ctx->save());
    EXPECT_TRUE(o->changedKeys().empty());
    store->reset();

    auto again = Store::create(path, model);
    auto r = again->mainContext()->execute(FetchRequest("Wide"));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().size(), 1u);
    const auto& stored = r.value()[0];
    for (auto [key, want] : std::vector<std::pair<const char*, int64_t>>{
             {"a0", 1}, {"a3", 7}, {"a63", 7}, {"a64", 7}, {"a67", 7}, {"a69", 2}, {"a5", 0}})
        EXPECT_EQ(stored->integer(key), want) << key;
    again->reset();
}

TEST(ContextFetchOrderTest, FetchesAnswerKeyOrderWhetherReadByIndexOrByScan) {
    // Rows saved with descending codes: the code's index holds them in the opposite order to their keys,
    // so a read through it comes out reversed unless the fetch puts it back in key order.
    auto model = std::make_shared<Model>("Order");
    model->entity("Item")
        .attribute("code", AttributeType::Integer64)
        .attribute("name", AttributeType::String)
        .index("code");
    testing_support::TempDir dir;
    auto store = Store::create((dir / "o.sqlite").string(), model);
    auto ctx = store->mainContext();
    for (int64_t code : {50, 40, 30, 20, 10}) {
        auto o = ctx->insertNewObject("Item");
        o->setValue("code", code);
        o->setValue("name", "n" + std::to_string(code));
    }
    ASSERT_TRUE(ctx->save());
    ctx->reset();

    auto codes = [&](const FetchRequest& request) {
        std::vector<int64_t> out;
        auto r = ctx->execute(request);
        EXPECT_TRUE(r.ok());
        if (r.ok())
            for (const auto& o : r.value())
                out.push_back(o->integer("code"));
        return out;
    };
    struct Case {
        const char* what;
        FetchRequest request;
        std::vector<int64_t> want;
    };
    FetchRequest all("Item");
    FetchRequest byIndex("Item");
    byIndex.predicate = Key("code").in({Value(10), Value(30), Value(50)});
    FetchRequest range("Item");
    range.predicate = Key("code") >= int64_t(20);
    FetchRequest paged = range;
    paged.fetchLimit = 2;
    paged.fetchOffset = 1;
    FetchRequest sorted = range;
    sorted.sortDescriptors = {SortDescriptor{"code", true}};
    const std::vector<Case> cases = {
        {"a scan", all, {50, 40, 30, 20, 10}},         {"a lookup by index", byIndex, {50, 30, 10}},
        {"a range by index", range, {50, 40, 30, 20}}, {"a page of it", paged, {40, 30}},
        {"sorted by code", sorted, {20, 30, 40, 50}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codes(c.request), c.want) << c.what;
        ctx->reset(); // from the file again, not from objects already registered
    }

    // A pending new row takes part in key order too (it has the highest key).
    auto pending = ctx->insertNewObject("Item");
    pending->setValue("code", 35);
    EXPECT_EQ(codes(range), (std::vector<int64_t>{50, 40, 30, 20, 35}));
    store->reset();
}

TEST(ContextLifetimeTest, AnObjectOutlivesItsContextStoreAndModel) {
    // A background operation may still hold a fetched object when the store is closed and every other
    // reference to the model is gone: the object's entity stays readable.
    std::shared_ptr<ManagedObject> kept;
    {
        auto model = std::make_shared<Model>("Lifetime");
        model->entity("Note").attribute("text", AttributeType::String);
        testing_support::TempDir dir;
        auto store = Store::create((dir / "l.sqlite").string(), model);
        auto ctx = store->mainContext();
        kept = ctx->insertNewObject("Note");
        kept->setValue("text", std::string("kept"));
        ASSERT_TRUE(ctx->save());
        store->reset();
    }
    EXPECT_EQ(kept->entity().name, "Note");
    EXPECT_EQ(kept->string("text"), "kept");
    EXPECT_EQ(kept->managedObjectContext(), nullptr);
}

} // namespace
} // namespace store
