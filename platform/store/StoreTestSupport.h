/*
 * Builds one fresh in-memory Model per call by chaining declarations onto each entity.
 * Relationships are tied together by name strings alone: each side gives the target entity and the
 * property that points back, so Story's "folders" names "storys" and Folder's "storys" names
 * "folders". Renaming a property or an entity therefore means changing the string on both sides.
 */
#pragma once
// A small model shared by the store's tests: stories in folders (many-to-many, nullify), an owner with
// pages (one-to-many, cascade), a shelf that denies deletion while it holds books, and an age plan with an
// ordered list of categories.
#include <memory>

#include "platform/store/Model.h"

namespace store::testing {

inline std::shared_ptr<Model> makeLibraryModel(const std::string& name = "Library") {
    auto m = std::make_shared<Model>(name);
    // Story is the wide entity, covering the integer widths, text, real, boolean, date, binary and
    // transformable attributes. It also has "scratch", declared through transient() instead of
    // attribute().
    m->entity("Story")
        .attribute("storyID", AttributeType::Integer64)
        .attribute("name", AttributeType::String)
        .attribute("orderby", AttributeType::Integer32)
        .attribute("score", AttributeType::Double)
        .attribute("isVideo", AttributeType::Boolean, false)
        .attribute("small", AttributeType::Integer16)
        .attribute("added", AttributeType::Date)
        .attribute("stamps", AttributeType::Binary)
        .attribute("info", AttributeType::Transformable)
        .attribute("index", AttributeType::Integer32)
        .transient("scratch", AttributeType::Integer64)
        .toMany("folders", "Folder", "storys", DeleteRule::Nullify);
    m->entity("Folder")
        .attribute("name", AttributeType::String)
        .attribute("folderType", AttributeType::Integer16)
        .attribute("innerType", AttributeType::Integer16)
        .attribute("createDate", AttributeType::Date)
        .toMany("storys", "Story", "folders", DeleteRule::Nullify);
    m->entity("Owner")
        .attribute("name", AttributeType::String)
        .toMany("pages", "Page", "owner", DeleteRule::Cascade);
    // The to-one side passes no delete rule here, so whatever toOne() defaults to applies. The
    // cascade is declared on Owner's side.
    m->entity("Page").attribute("number", AttributeType::Integer32).toOne("owner", "Owner", "pages");
    m->entity("Shelf")
        .attribute("name", AttributeType::String)
        .toMany("books", "Book", "shelf", DeleteRule::Deny);
    m->entity("Book").attribute("title", AttributeType::String).toOne("shelf", "Shelf", "books");
    // Only Age's side is ordered; the inverse, Category's "ages", is a plain to-many.
    m->entity("Age")
        .attribute("ageID", AttributeType::Integer32)
        .orderedToMany("categorys", "Category", "ages", DeleteRule::Nullify);
    m->entity("Category")
        .attribute("categoryID", AttributeType::Integer32)
        .toMany("ages", "Age", "categorys", DeleteRule::Nullify);
    return m;
}

} // namespace store::testing
