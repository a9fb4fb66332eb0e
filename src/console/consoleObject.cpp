// Registration records, class representations and field registration.
#include "console/consoleObject.h"

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/typeValidators.h"
#include "core/stringTable.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <string_view>
#include <unordered_map>

// --- registration records ----------------------------------------------------------

ConsoleRegistration* ConsoleRegistration::smFirst = nullptr;

// Both constructors go through here, and it links the record at the head of the list, so the
// newest record comes first. It relies on smFirst starting as a constant null, which is in place
// before any static constructor runs.
void ConsoleRegistration::init(const char* cls, const char* name, const char* use, S32 minArgs,
                               S32 maxArgs)
{
   className = cls;
   funcName = name;
   usage = use ? use : "";
   mina = minArgs;
   maxa = maxArgs;
   // Clears the callbacks and the group flag, so the constructors set theirs after this call; set
   // before it, they would be wiped.
   sc = nullptr, ic = nullptr, fc = nullptr, vc = nullptr, bc = nullptr;
   group = false;
   next = smFirst;
   smFirst = this;
}

ConsoleRegistration::ConsoleRegistration(const char* cls, const char* name, const char* use,
                                         bool isGroup)
{
   init(cls, name, use, 0, 0);
   group = isGroup;
   // A record without a callback is either a group marker or an overload note, never both;
   // registerAllFunctions tells them apart by these two flags.
   overload = !isGroup;
}

void Con::consoleMethodRefused(const char* className, const char* methodName)
{
   Con::errorf("%s::%s - called without an object of that class.", className, methodName);
}

void Con::registerAllFunctions()
{
   // The walk goes from the newest record to the oldest, so within a namespace later registrations
   // are handed over first.
   for (ConsoleRegistration* r = ConsoleRegistration::smFirst; r; r = r->next)
   {
      const char* ns = r->className;
      // The one callback that is set picks the addCommand overload and with it the result kind.
      // Group and overload records have none and fall through to the last two branches.
      if (r->sc)
         addCommand(ns, r->funcName, r->sc, r->usage, r->mina, r->maxa);
      else if (r->ic)
         addCommand(ns, r->funcName, r->ic, r->usage, r->mina, r->maxa);
      else if (r->fc)
         addCommand(ns, r->funcName, r->fc, r->usage, r->mina, r->maxa);
      else if (r->vc)
         addCommand(ns, r->funcName, r->vc, r->usage, r->mina, r->maxa);
      else if (r->bc)
         addCommand(ns, r->funcName, r->bc, r->usage, r->mina, r->maxa);
      else if (r->group)
         markCommandGroup(ns, r->funcName, r->usage);
      else if (r->overload)
         addOverload(ns, r->funcName, r->usage);
   }
}

// --- class representations -------------------------------------------------------

AbstractClassRep* AbstractClassRep::classLinkList = nullptr;
bool AbstractClassRep::initialized = false;

namespace
{
// The class tables by group and type: representations indexed by class id.
Vector<AbstractClassRep*> gClassTable[NetClassGroupsCount][NetClassTypesCount];
// Bits needed to send a class id of each table; zero until numberNetClasses has run, and zero for
// an empty table.
U32 gClassBitSize[NetClassGroupsCount][NetClassTypesCount];

// The class representations by exact name, filled as they register (during
// static initialisation, before any thread runs): every object a script
// makes looks its class up by name, and the list holds hundreds. Where two
// share a name the one registered last answers, as the list's head would.
// Never destroyed, so that objects made after the statics go still find it.
std::unordered_map<std::string_view, AbstractClassRep*>& classesByName()
{
   // Built on first use, because classes register from static constructors of other source files,
   // whose order is not fixed. The keys are views of mClassName, not copies, so a class name must
   // live as long as the map.
   static auto* classes = new std::unordered_map<std::string_view, AbstractClassRep*>;
   return *classes;
}
} // namespace

void AbstractClassRep::registerClassRep(AbstractClassRep* rep)
{
   rep->nextClass = classLinkList;
   classLinkList = rep;
   if (rep->mClassName)
      classesByName()[rep->mClassName] = rep;
}

AbstractClassRep* AbstractClassRep::findClassRep(const char* className)
{
   // A string_view cannot be made from a null pointer, so null is answered before the lookup.
   if (!className)
      return nullptr;
   const auto& classes = classesByName();
   auto found = classes.find(className);
   return found == classes.end() ? nullptr : found->second;
}

ConsoleObject* AbstractClassRep::createByName(const char* className)
{
   AbstractClassRep* rep = findClassRep(className);
   return rep ? rep->createInstance() : nullptr;
}

ConsoleObject* AbstractClassRep::createByClassId(U32 group, U32 type, U32 classId)
{
   // The arguments are unsigned, so the unset id -1 arrives as 4294967295 and fails the size test
   // like any other id past the end.
   if (group >= NetClassGroupsCount || type >= NetClassTypesCount ||
       classId >= gClassTable[group][type].size())
      return nullptr;
   AbstractClassRep* rep = gClassTable[group][type][classId];
   return rep ? rep->createInstance() : nullptr;
}

U32 AbstractClassRep::getNetClassCount(U32 group, U32 type)
{
   return group < NetClassGroupsCount && type < NetClassTypesCount ? gClassTable[group][type].size()
                                                                     : 0;
}

U32 AbstractClassRep::getNetClassBitSize(U32 group, U32 type)
{
   return group < NetClassGroupsCount && type < NetClassTypesCount ? gClassBitSize[group][type] : 0;
}

// Compares addresses, not text, so the name must come from the string table. findField calls this
// once the filter bit matches; two names can share a bit, so the walk may still end in null.
const FieldDescriptor* AbstractClassRep::findListedField(StringTableEntry name) const
{
   for (const FieldDescriptor& field : mFieldList)
      if (field.pFieldname == name)
         return &field;
   return nullptr;
}

// The walk starts at this class itself, so a class counts as its own kind; a null rep gives false.
bool AbstractClassRep::isClass(const AbstractClassRep* rep) const
{
   for (const AbstractClassRep* walk = this; walk; walk = walk->parentClass)
      if (walk == rep)
         return true;
   return false;
}

// Needs the namespaces of both classes, which the first pass of initializeClasses hands out. A
// class without a parent is left unlinked.
void AbstractClassRep::linkToParentNamespace()
{
   if (parentClass && parentClass->mNamespace && mNamespace)
      Con::classLinkNamespaces(parentClass->mNamespace, mNamespace);
}

// Classes of each (group, type) sorted by type, then name (byte order), get
// their index as class id; the id bit size is log2 of the smallest power of
// two at least count + 1.
void AbstractClassRep::numberNetClasses()
{
   for (U32 group = 0; group < NetClassGroupsCount; ++group)
      for (U32 type = 0; type < NetClassTypesCount; ++type)
      {
         Vector<AbstractClassRep*>& table = gClassTable[group][type];
         table.clear();
         // Bit n of the mask puts a class in group n, so mask 1 means group 0 alone. Classes of
         // type NetClassTypeNone (-1) match no table and keep the id -1.
         for (AbstractClassRep* rep = classLinkList; rep; rep = rep->nextClass)
            if (rep->mClassType == S32(type) && (rep->mClassGroupMask & (1 << group)))
               table.push_back(rep);
         // The list order follows static initialisation, which can differ between builds; sorting
         // by name makes the ids depend on the set of classes instead.
         std::sort(table.begin(), table.end(), [](AbstractClassRep* a, AbstractClassRep* b) {
            return std::strcmp(a->mClassName, b->mClassName) < 0;
         });
         for (U32 i = 0; i < table.size(); ++i)
            table[i]->mClassId[group] = S32(i);
         // Three classes need 4 values and get 2 bits; four classes need 5 and get 3.
         U32 bits = 0;
         while (table.size() && (1u << bits) < table.size() + 1)
            ++bits;
         gClassBitSize[group][type] = bits;
      }
}

// Works in two passes, since initClass links a class under its parent's namespace and the list may
// hold the child before the parent: every class must have its namespace first.
void AbstractClassRep::initializeClasses()
{
   for (AbstractClassRep* rep = classLinkList; rep; rep = rep->nextClass)
   {
      rep->mNamespace = Con::lookupNamespace(StringTable::insert(rep->mClassName));
      rep->mNamespace->mClassRep = rep;
      rep->mFieldList.clear();
      for (S32& id : rep->mClassId)
         id = -1;
   }
   for (AbstractClassRep* rep = classLinkList; rep; rep = rep->nextClass)
   {
      // All classes fill the same temporary list, so it is emptied around each one. As
      // registerFields calls the parent's first, the list copied into the class holds the
      // inherited fields too, ahead of its own.
      ConsoleObject::fieldList().clear();
      rep->initClass();
      rep->mFieldList = ConsoleObject::fieldList();
      ConsoleObject::fieldList().clear();
      rep->mFieldFilter = 0;
      // Must cover every entry of the finished list, markers and deprecated names included:
      // findField answers null for a name whose bit is missing, without looking at the list.
      for (const FieldDescriptor& field : rep->mFieldList)
         rep->mFieldFilter |= fieldFilterBit(field.pFieldname);
   }
   numberNetClasses();
   initialized = true;
}

// --- ConsoleObject and field registration ---------------------------------------

const char* ConsoleObject::getClassName() const
{
   AbstractClassRep* rep = getClassRep();
   return rep ? rep->getClassName() : "";
}

Vector<FieldDescriptor>& ConsoleObject::fieldList()
{
   static Vector<FieldDescriptor> list;
   return list;
}

namespace
{
StringTableEntry internOrNull(const char* text)
{
   return text ? StringTable::insert(text) : nullptr;
}

// Group name with blanks made underscores, followed by the suffix.
StringTableEntry markerName(const char* groupName, const char* suffix)
{
   // "Net Options" with "_begingroup" becomes "Net_Options_begingroup"; pGroupname keeps the
   // blank.
   std::string name(groupName);
   std::replace(name.begin(), name.end(), ' ', '_');
   return StringTable::insert((name + suffix).c_str());
}

void addMarker(const char* groupName, const char* suffix, S32 type, const char* docs)
{
   FieldDescriptor f;
   f.pFieldname = markerName(groupName, suffix);
   f.pGroupname = StringTable::insert(groupName);
   f.pFieldDocs = internOrNull(docs);
   f.type = type;
   // A marker has no data in the object, hence no elements; its negative type sets it apart from
   // real fields.
   f.elementCount = 0;
   ConsoleObject::fieldList().push_back(f);
}
} // namespace

void ConsoleObject::addGroup(const char* groupName, const char* docs)
{
   addMarker(groupName, "_begingroup", FieldDescriptor::StartGroupFieldType, docs);
}

void ConsoleObject::endGroup(const char* groupName)
{
   addMarker(groupName, "_endgroup", FieldDescriptor::EndGroupFieldType, nullptr);
}

void ConsoleObject::addField(const char* fieldName, S32 type, U32 offset, S32 elementCount,
                             const EnumTable* table, const char* docs)
{
   AssertFatal(ConsoleBaseType::getType(type), "ConsoleObject::addField - unknown console type");
   FieldDescriptor f;
   f.pFieldname = StringTable::insert(fieldName);
   f.pFieldDocs = internOrNull(docs);
   f.type = type;
   f.offset = offset;
   f.elementCount = elementCount;
   // The table is kept by pointer, so it must outlive the class's field list; static tables do.
   f.table = table;
   fieldList().push_back(f);
}

void ConsoleObject::addField(const char* fieldName, S32 type, U32 offset, const char* docs)
{
   addField(fieldName, type, offset, 1, nullptr, docs);
}

void ConsoleObject::addFieldWithValidator(const char* fieldName, S32 type, U32 offset,
                                          TypeValidator* validator, const char* docs)
{
   // Taken before the field is added, so it is the position the field is about to get: with five
   // entries listed, markers included, the index is 5.
   validator->fieldIndex = S32(fieldList().size());
   addField(fieldName, type, offset, 1, nullptr, docs);
   // The validator is kept by pointer and holds a single index, so each field needs a validator of
   // its own that lives as long as the class.
   fieldList().last().validator = validator;
}

// Keeps an old name known to findField without storage behind it: the type is -1 and there are no
// elements.
void ConsoleObject::addDeprecatedField(const char* fieldName)
{
   FieldDescriptor f;
   f.pFieldname = StringTable::insert(fieldName);
   f.type = FieldDescriptor::DeprecatedFieldType;
   f.elementCount = 0;
   fieldList().push_back(f);
}

// Removes the first entry of that name, ignoring case, and answers false when there is none.
// Called after the parent's registerFields, it can drop an inherited field from this class while
// the parent's own list keeps it.
bool ConsoleObject::removeField(const char* fieldName)
{
   Vector<FieldDescriptor>& list = fieldList();
   for (U32 i = 0; i < list.size(); ++i)
      if (strcasecmp(list[i].pFieldname, fieldName) == 0)
      {
         list.erase(i);
         return true;
      }
   return false;
}
