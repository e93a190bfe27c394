#include "app/companion/CompanionStoreModels.h"

#include "app/companion/CDMMActionData.h"
#include "app/companion/CDMZireModel.h"

using store::AttributeType;

void declareZireModel(store::Model& m) {
    for (const char* entity : {"CDMSuit", "CDMEvent", "CDMObject", "CDMItem"})
        m.entity(entity);
    declareZireEntities(m);
}

void declareZiruDaziModel(store::Model& m) {
    m.entity("CDMMActionData")
        .attribute("duration", AttributeType::Integer64)
        .attribute("md5", AttributeType::String)
        .attribute("imageNames", AttributeType::String)
        .attribute("position", AttributeType::Integer64)
        .attribute("theID", AttributeType::Integer64)
        .attribute("url", AttributeType::String)
        .attribute("type", AttributeType::Integer64)
        .attribute("size", AttributeType::Integer64)
        .objectClass<CDMMActionData>();
    m.entity("CDMMStamp")
        .attribute("oldStamp", AttributeType::Integer64)
        .attribute("newStamp", AttributeType::Integer64)
        .attribute("fixFlag", AttributeType::Boolean)
        .objectClass<CDMMStamp>();
}
