// SceneObject's registered fields and script methods. Results are written
// into 256-byte return buffers with "%g" numbers.
#include "console/consoleTypes.h"
#include "math/mAngAxis.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "sim/sceneObject.h"

// Lets the console read and set where a scene object is, how it is turned and how large it is.
// position and rotation are two fields over the same matrix, mObjToWorld, each reaching its part
// through its field type. The script getters turn points and boxes into text; the setters scan
// text into numbers and hand them to the object's own setters instead of writing its members.
void SceneObject::registerFields()
{
   Parent::registerFields();
   addGroup("Transform");
   addField("position", TypeMatrixPosition, Offset(mObjToWorld, SceneObject));
   addField("rotation", TypeMatrixRotation, Offset(mObjToWorld, SceneObject));
   addField("scale", TypePoint3F, Offset(mObjScale, SceneObject));
   addField("collision", TypeBool, Offset(mCollisionField, SceneObject));
   endGroup("Transform");
}

namespace
{
constexpr U32 kResultSize = 256;

// The buffer belongs to the console, so callers pass the pointer on and don't free it. "%g" keeps
// six significant digits: 1234.567 becomes 1234.57, so a position read and set again can shift
// slightly.
const char* formatPoint(const Point3F& p)
{
   char* buffer = Con::getReturnBuffer(kResultSize);
   strFormat(buffer, kResultSize, "%g %g %g", double(p.x), double(p.y), double(p.z));
   return buffer;
}

const char* formatBox(const Box3F& box)
{
   char* buffer = Con::getReturnBuffer(kResultSize);
   strFormat(buffer, kResultSize, "%g %g %g %g %g %g", double(box.minExtents.x),
             double(box.minExtents.y), double(box.minExtents.z), double(box.maxExtents.x),
             double(box.maxExtents.y), double(box.maxExtents.z));
   return buffer;
}

// "x y z"; components the text lacks are 0.
Point3F scanPoint(const char* text)
{
   Point3F p;
   strScan(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}
} // namespace

// The seven numbers come in the order setTransform reads, so the text can be handed back to it.
ConsoleMethod(SceneObject, getTransform, const char*, 2, 2, "() position, axis and angle (radians)")
{
   const MatrixF& transform = object->getTransform();
   const Point3F position = transform.getPosition();
   AxisAngleF rotation;
   rotation.setFromMatrix(transform);
   char* buffer = Con::getReturnBuffer(kResultSize);
   strFormat(buffer, kResultSize, "%g %g %g %g %g %g %g", double(position.x), double(position.y),
             double(position.z), double(rotation.axis.x), double(rotation.axis.y),
             double(rotation.axis.z), double(rotation.angle));
   return buffer;
}

ConsoleMethod(SceneObject, getPosition, const char*, 2, 2, "()")
{
   return formatPoint(object->getPosition());
}

ConsoleMethod(SceneObject, getForwardVector, const char*, 2, 2, "() the object's y axis")
{
   // Column 1 is the y axis in world space; an unrotated object gives "0 1 0".
   return formatPoint(object->getTransform().getColumn(1));
}

ConsoleMethod(SceneObject, getScale, const char*, 2, 2, "()")
{
   return formatPoint(object->getScale());
}

// The count of 3 includes the method name and the object, so the script's one argument is argv[2].
ConsoleMethod(SceneObject, setScale, void, 3, 3, "(\"x y z\")")
{
   object->setScale(scanPoint(argv[2]));
}

ConsoleMethod(SceneObject, getWorldBox, const char*, 2, 2, "() minimum, then maximum")
{
   return formatBox(object->getWorldBox());
}

ConsoleMethod(SceneObject, getWorldBoxCenter, const char*, 2, 2, "()")
{
   return formatPoint(object->getBoxCenter());
}

ConsoleMethod(SceneObject, getObjectBox, const char*, 2, 2, "() minimum, then maximum")
{
   return formatBox(object->getObjBox());
}

// Values the text lacks keep the object's current position, axis and angle.
ConsoleMethod(SceneObject, setTransform, void, 3, 3, "(\"px py pz ax ay az angle\")")
{
   // Scanning overwrites the current values from the left, so "1 2 3" moves the object and keeps
   // its rotation.
   Point3F position = object->getPosition();
   AxisAngleF rotation;
   rotation.setFromMatrix(object->getTransform());
   strScan(argv[2], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &rotation.axis.x,
           &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   MatrixF transform;
   // The position goes in after the rotation has filled the new matrix, so that building the
   // rotation can't overwrite it.
   rotation.toMatrix(transform);
   transform.setPosition(position);
   object->setTransform(transform);
}

ConsoleMethod(SceneObject, setPosition, void, 3, 3, "(\"x y z\")")
{
   object->setPosition(scanPoint(argv[2]));
}
