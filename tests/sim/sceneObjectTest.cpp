// Scene objects made by scripts: their boxes, transforms and scale through
// the script methods, the container's script ray cast, the coarse cast, a
// suspended object, the ground-light sample and light groups resolved on a
// ghosting connection.
#include "net/handshakeSupport.h"
#include "sceneTestSupport.h"

#include "../core/consoleCapture.h"
#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "platform/platformTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string eval(const std::string& text)
{
   return Con::evaluate(text.c_str());
}

// The name must belong to an existing object, as the result of the search is used without a check.
std::string idOf(const char* name)
{
   return std::to_string(Sim::findObject(name)->getId());
}

// Provides the scene graphs the objects live in and deletes the script objects by name after each
// test.
class SceneObjectTest : public testing::Test
{
protected:
   void TearDown() override
   {
      // Runs before the member graphs is destroyed, so the objects leave the scene while it still
      // exists. A test that uses a name outside this list deletes its object itself.
      for (const char* name : {"BoxA", "BoxB", "Plain", "Scaled", "Turned"})
         if (SimObject* object = Sim::findObject(name))
            object->deleteObject();
   }
   TestSceneGraphs graphs;
};

TEST_F(SceneObjectTest, ContainerRayCastFindsTheNearestHitAndSkipsTheIgnoredObject)
{
   // On the x axis BoxA covers 9 to 11 and BoxB 19 to 21, which gives the hit points below.
   eval("new SceneBox(BoxA) { box = \"-1 -1 -1 1 1 1\"; position = \"10 0 0\"; };"
        "new SceneBox(BoxB) { box = \"-1 -1 -1 1 1 1\"; position = \"20 0 0\"; };");
   const std::string a = idOf("BoxA"), b = idOf("BoxB");
   struct Case
   {
      const char* call;
      // A hit reads as the object's id, the point and the surface normal, and a miss as "0". The
      // normal faces the start of the ray, so it turns round when the ray does. Mask 2 matches
      // neither box.
      std::string expected;
   } cases[] = {
       {"containerRayCast(\"0 0 0\", \"30 0 0\", 1);", a + " 9 0 0 -1 0 0"},
       {"containerRayCast(\"30 0 0\", \"0 0 0\", 1);", b + " 21 0 0 1 0 0"},
       {"containerRayCast(\"0 0 0\", \"30 0 0\", 1, BoxA.getId());", b + " 19 0 0 -1 0 0"},
       {"containerRayCast(\"0 0 0\", \"30 0 0\", 2);", "0"},
       {"containerRayCast(\"0 5 0\", \"30 5 0\", 1);", "0"},
       {"containerRayCast(\"0 0 0\", \"5 0 0\", 1);", "0"},
       // An id that names no scene object is ignored as the argument.
       {"containerRayCast(\"0 0 0\", \"30 0 0\", 1, 999999);", a + " 9 0 0 -1 0 0"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, eval(std::string("return ") + c.call)) << c.call;
   // The ignored object takes part again afterwards.
   EXPECT_EQ(a + " 9 0 0 -1 0 0", eval("return containerRayCast(\"0 0 0\", \"30 0 0\", 1);"));
}

TEST_F(SceneObjectTest, BoxesFollowTheScriptMethods)
{
   // An object that was never registered is in no container and has an empty default box.
   SceneObject unregistered;
   EXPECT_EQ(nullptr, unregistered.getContainer());
   EXPECT_EQ(Box3F(), unregistered.getWorldBox());

   eval("new SceneBox(Plain);");
   // Without a box field the object has no extent, but its scale is still 1.
   EXPECT_EQ("0 0 0 0 0 0", eval("return Plain.getWorldBox();"));
   EXPECT_EQ("1 1 1", eval("return Plain.getScale();"));

   eval("new SceneBox(Scaled) { box = \"-40 -40 0 40 40 10\"; position = \"0 0 5\"; };");
   auto* scaled = dynamic_cast<SceneBox*>(Sim::findObject("Scaled"));
   ASSERT_TRUE(scaled);
   EXPECT_EQ(&gServerContainer, scaled->getContainer());
   Vector<U32> bins;
   gServerContainer.getObjectBins(scaled, bins);
   EXPECT_EQ(4u, bins.size()); // x and y bins 15 and 0 (the box straddles 0)
   // The position shifts the box: z from 0 to 10 becomes 5 to 15, with the centre at 10. The
   // object box itself stays as given.
   EXPECT_EQ("-40 -40 5 40 40 15", eval("return Scaled.getWorldBox();"));
   EXPECT_EQ("0 0 10", eval("return Scaled.getWorldBoxCenter();"));
   EXPECT_EQ("-40 -40 0 40 40 10", eval("return Scaled.getObjectBox();"));

   eval("Scaled.setScale(\"2 2 2\");");
   EXPECT_EQ("2 2 2", eval("return Scaled.getScale();"));
   // Scale works about the object's origin before the position is added: z from 0 to 10 becomes 0
   // to 20 and then 5 to 25.
   EXPECT_EQ("-80 -80 5 80 80 25", eval("return Scaled.getWorldBox();"));
   // The list still holds the 4 bins from above. A count of 16 and not 20 shows that it is filled
   // afresh.
   gServerContainer.getObjectBins(scaled, bins);
   EXPECT_EQ(16u, bins.size()); // bins 14, 15, 0 and 1 on both axes
   // A change of scale marks the object so that its ghosts are told of it.
   EXPECT_EQ(U32(SceneObject::ScaleMask), scaled->getDirtyMask() & SceneObject::ScaleMask);
   // A missing value of setScale is 0.
   eval("Scaled.setScale(\"3\");");
   EXPECT_EQ("3 0 0", eval("return Scaled.getScale();"));
}

TEST_F(SceneObjectTest, SetTransformKeepsWhatTheTextLeavesOut)
{
   eval("new SceneBox(Turned) { box = \"-1 -1 -1 1 1 1\"; rotation = \"0 0 1 90\"; };");
   // Three numbers replace the position only, so the quarter turn must survive.
   eval("Turned.setTransform(\"5 6 7\");");
   std::vector<F32> values(7);
   std::string text = eval("return Turned.getTransform();");
   // Three numbers for the position, three for the axis and one for the angle. The rotation field
   // was given in degrees, but the angle read here is in radians: 90 comes back as pi / 2.
   ASSERT_EQ(7, std::sscanf(text.c_str(), "%g %g %g %g %g %g %g", &values[0], &values[1],
                            &values[2], &values[3], &values[4], &values[5], &values[6]))
       << text;
   EXPECT_FLOAT_EQ(5.0f, values[0]);
   EXPECT_FLOAT_EQ(7.0f, values[2]);
   EXPECT_NEAR(1.0f, values[5], 1e-5f);
   EXPECT_NEAR(M_PI / 2, values[6], 1e-5);
   // The forward vector of a quarter turn about z lies along x.
   text = eval("return Turned.getForwardVector();");
   F32 fx, fy, fz;
   ASSERT_EQ(3, std::sscanf(text.c_str(), "%g %g %g", &fx, &fy, &fz));
   // Only the size is compared: the sign depends on which way a positive angle turns.
   EXPECT_NEAR(1.0f, std::fabs(fx), 1e-5f);
   EXPECT_NEAR(0.0f, fy, 1e-5f);

   // Seven numbers replace the rotation too. An angle of 0 means no turn about any axis, so the
   // forward vector is y again.
   eval("Turned.setTransform(\"1 2 3 1 0 0 0\");");
   EXPECT_EQ("1 2 3", eval("return Turned.getPosition();"));
   EXPECT_EQ("0 1 0", eval("return Turned.getForwardVector();"));
   // Coordinates missing from setPosition become 0, unlike the rotation that setTransform leaves
   // alone.
   eval("Turned.setPosition(\"4\");");
   EXPECT_EQ("4 0 0", eval("return Turned.getPosition();"));
   // The box is no longer turned: -1 to 1 on each axis, moved by 4 along x.
   EXPECT_EQ("3 -1 -1 5 1 1", eval("return Turned.getWorldBox();"));
}

// setTransform hands its render side the inverse and boxes it just worked
// out; a render placement of its own (another matrix, or an object box
// changed since) works them out again, as does an override placing the
// render side elsewhere.
TEST_F(SceneObjectTest, TheRenderSideMatchesAPlacementOfItsOwn)
{
   struct BoxChangedAlone : SceneBox
   {
      // Writes the member directly and so goes around setObjBox. The world boxes worked out
      // earlier stay as they were and no longer fit the object box.
      void setObjBoxAlone(const Box3F& box) { mObjBox = box; }
      void setRenderTransform(const MatrixF& transform) override
      {
         // setTransform reaches the render side through this virtual call, so the override can
         // divert it. With no replacement set, the matrix passes through.
         SceneBox::setRenderTransform(renderInstead ? *renderInstead : transform);
      }
      // Not owned: the matrix must live as long as the object is being placed.
      const MatrixF* renderInstead = nullptr;
   };
   // Both matrices turn about three axes and use uneven offsets, so a mix-up or a calculation done
   // in another way changes the bits that are compared.
   const MatrixF moved(EulerF(0.3f, -0.7f, 1.9f), Point3F(3.1f, -7.3f, 0.9f));
   const MatrixF other(EulerF(-1.2f, 0.4f, 0.2f), Point3F(-2.5f, 4.2f, 8.6f));
   const Box3F box(-1.0f, -2.0f, -3.0f, 1.5f, 2.5f, 3.5f), changed(-4.0f, -1.0f, 0.0f, 4.0f, 1.0f, 2.0f);
   struct Case
   {
      const char* what;
      const MatrixF* render; // after setTransform(moved); null: none
      bool changeBox;
      const MatrixF* overridden;
      // Refers to one of the matrices above, which outlive the cases.
      const MatrixF& expected;
   };
   const Case cases[] = {
       {"setTransform alone", nullptr, false, nullptr, moved},
       {"another render matrix", &other, false, nullptr, other},
       {"the same matrix, a changed box", &moved, true, nullptr, moved},
       {"an override placing another matrix", nullptr, false, &other, other},
   };
   for (const Case& c : cases)
   {
      BoxChangedAlone object;
      object.setObjBox(box);
      // Has to be set before setTransform, since that is the call the override is to divert.
      object.renderInstead = c.overridden;
      object.setTransform(moved);
      // The box changes between the two placements. The matrix is the same, so only a comparison
      // of the boxes can tell that the stored results are out of date.
      if (c.changeBox)
         object.setObjBoxAlone(changed);
      if (c.render)
         object.setRenderTransform(*c.render);
      // The reference never sees setTransform, so it has no results to take over and works out its
      // render side from the matrix and box alone.
      BoxChangedAlone reference;
      reference.setObjBox(c.changeBox ? changed : box);
      reference.setRenderTransform(c.expected);
      // Compares bit for bit, which is stricter than comparing floats: 0 and -0 would differ.
      EXPECT_EQ(0, std::memcmp(reference.getRenderWorldTransform().m,
                               object.getRenderWorldTransform().m, sizeof(MatrixF::m)))
          << c.what;
      EXPECT_EQ(reference.getRenderWorldBox(), object.getRenderWorldBox()) << c.what;
      EXPECT_EQ(reference.getRenderWorldSphere().radius, object.getRenderWorldSphere().radius) << c.what;
      EXPECT_EQ(reference.getRenderWorldSphere().center, object.getRenderWorldSphere().center) << c.what;
   }
}

// Coarse casts test the object box: a start inside it is no hit.
TEST_F(SceneObjectTest, CoarseCastHitsEnteredFacesOnly)
{
   // The box is neither registered nor moved, so its object space and the world are the same here.
   SceneBox box;
   box.setObjBox(Box3F(-1, -1, -1, 1, 1, 1));
   struct Case
   {
      Point3F start, end;
      bool hit;
      // The fraction of the way from start to end. From -3 to 3 the face at -1 is reached after 2
      // of 6 units, so t is 1/3; from 5 to -5 the face at 1 comes after 4 of 10, so t is 0.4.
      F32 t;
      Point3F normal;
   } cases[] = {
       {{-3, 0, 0}, {3, 0, 0}, true, 1.0f / 3.0f, {-1, 0, 0}},
       {{0, 0, 5}, {0, 0, -5}, true, 0.4f, {0, 0, 1}},
       {{0, 0, 0}, {5, 0, 0}, false, 0, {}},   // starts inside
       {{-3, 2, 0}, {3, 2, 0}, false, 0, {}},  // passes beside
       {{-3, 0, 0}, {-2, 0, 0}, false, 0, {}}, // stops short
   };
   for (const Case& c : cases)
   {
      RayInfo info;
      EXPECT_EQ(c.hit, box.castRayCoarse(c.start, c.end, &info));
      // After a miss the contents of info say nothing and are not looked at.
      if (!c.hit)
         continue;
      EXPECT_EQ(&box, info.object);
      EXPECT_FLOAT_EQ(c.t, info.t);
      EXPECT_EQ(c.normal, info.normal);
      EXPECT_EQ(0, info.face);
   }
}

TEST_F(SceneObjectTest, ContainerCoarseCastKeepsTheNearestObject)
{
   eval("new SceneBox(BoxA) { box = \"-1 -1 -1 1 1 1\"; position = \"10 0 0\"; };"
        "new SceneBox(BoxB) { box = \"-1 -1 -1 1 1 1\"; position = \"20 0 0\"; };");
   RayInfo info;
   // The ray comes from the far side, so BoxB is the nearer one although it was made second. It is
   // entered at its face x = 21.
   ASSERT_TRUE(gServerContainer.castRayCoarse(Point3F(30, 0, 0), Point3F(0, 0, 0), 1, &info));
   EXPECT_EQ(Sim::findObject("BoxB"), info.object);
   EXPECT_EQ(Point3F(21, 0, 0), info.point);
   EXPECT_FALSE(gServerContainer.castRayCoarse(Point3F(30, 0, 0), Point3F(0, 0, 0), 2, &info));
}

TEST_F(SceneObjectTest, ASuspendedObjectIsNeverHit)
{
   eval("new SceneBox(BoxA) { box = \"-1 -1 -1 1 1 1\"; };");
   auto* box = dynamic_cast<SceneObject*>(Sim::findObject("BoxA"));
   RayInfo info;
   // Suspensions are counted: two calls need two resumes before the object can be hit again.
   box->suspendCollision();
   box->suspendCollision();
   // The mask has each bit set, so a miss can only come from the suspension and not from the
   // object's type.
   EXPECT_FALSE(gServerContainer.castRay(Point3F(-5, 0, 0), Point3F(5, 0, 0), ~0u, &info));
   Vector<RayInfo> all;
   EXPECT_FALSE(gServerContainer.castRayAll(Point3F(-5, 0, 0), Point3F(5, 0, 0), ~0u, all));
   Vector<SceneObject*> found;
   gServerContainer.findObjects(Box3F(-5, -5, -5, 5, 5, 5), ~0u, found);
   EXPECT_TRUE(found.empty());
   box->resumeCollision();
   // One suspension is still open after the first resume.
   EXPECT_FALSE(gServerContainer.castRay(Point3F(-5, 0, 0), Point3F(5, 0, 0), ~0u, &info));
   box->resumeCollision();
   box->resumeCollision(); // never below 0
   EXPECT_TRUE(gServerContainer.castRay(Point3F(-5, 0, 0), Point3F(5, 0, 0), ~0u, &info));
   EXPECT_EQ(box, info.object);
}

// --- ground light ----------------------------------------------------------------------------

SceneBox* makeClientBox(const Box3F& box, const Point3F& position, U32 type)
{
   // The caller owns the box and has to delete it.
   auto* object = new SceneBox;
   // Set before registration, because registering puts the object into a container and this
   // decides that it is the client's.
   object->makeClientOnly();
   object->setTypeMask(type);
   object->setObjBox(box);
   MatrixF transform;
   transform.setPosition(position);
   // Box and transform are in place before the object is registered, so it enters the container
   // where it belongs.
   object->setTransform(transform);
   EXPECT_TRUE(object->registerObject());
   return object;
}

TEST_F(SceneObjectTest, GroundLightIsGreyWithoutLitGroundAndFadesToTheSample)
{
   const ColorF grey(0.5f, 0.5f, 0.5f, 1.0f);
   SceneBox* unit = makeClientBox(Box3F(-1, -1, 0, 1, 1, 2), Point3F(0, 0, 50), StaticObjectType);
   EXPECT_EQ(&gClientContainer, unit->getContainer());
   ColorF colour;
   // The transform does not change. The call only makes the object take a new sample, which it
   // otherwise keeps; the same step is repeated below after each change to the ground.
   unit->setTransform(unit->getTransform()); // a ghost samples again after a move
   EXPECT_TRUE(unit->sampleGroundLight(&colour));
   EXPECT_EQ(grey, colour);

   // Lit ground beyond 100 units below the box centre is not found.
   SceneBox* ground =
       makeClientBox(Box3F(-50, -50, -10, 50, 50, 0), Point3F(0, 0, -60), TerrainObjectType);
   // These fields are what the test box answers when it is asked for its light.
   ground->lightMap = true;
   ground->lightColour.set(1.0f, 0.0f, 0.25f, 0.5f);
   unit->setTransform(unit->getTransform());
   unit->sampleGroundLight(&colour);
   // The unit's centre is at z = 51, so the search ends at -49. The ground's top at -60 is 111
   // units down and out of reach.
   EXPECT_EQ(grey, colour);

   MatrixF raised;
   raised.setPosition(Point3F(0, 0, 0));
   // The top of the ground is now at z = 0, 51 units below the centre and within reach.
   ground->setTransform(raised);
   unit->setTransform(unit->getTransform());
   unit->sampleGroundLight(&colour); // the sample fades in from the grey, alpha at once
   EXPECT_EQ(ColorF(0.5f, 0.5f, 0.5f, 0.5f), colour);
   Platform::advanceTime(100); // 100 ms move each channel by 0.2 at most
   unit->sampleGroundLight(&colour);
   // Red heads from 0.5 to 1 and gets to 0.7. Green heads for 0 and blue for 0.25, and both are
   // still more than 0.2 away, so both stop at 0.3.
   EXPECT_NEAR(0.7f, colour.red, 1e-5f);
   EXPECT_NEAR(0.3f, colour.green, 1e-5f);
   EXPECT_NEAR(0.3f, colour.blue, 1e-5f);
   EXPECT_FLOAT_EQ(0.5f, colour.alpha);
   Platform::advanceTime(1000);
   unit->sampleGroundLight(&colour);
   // A second is more than enough for the remaining steps. The colour ends exactly on the sample
   // and does not overshoot it.
   EXPECT_EQ(ground->lightColour, colour);

   // Ground without a light map gives nothing: grey at once.
   ground->lightMap = false;
   unit->setTransform(unit->getTransform());
   unit->sampleGroundLight(&colour);
   // No time has passed since the last sample, so the grey is taken over without a fade.
   EXPECT_EQ(grey, colour);
   // The unit's own box is never its ground.
   EXPECT_FALSE(unit->isCollisionSuspended());
   // Neither object has a name, so TearDown cannot find them.
   ground->deleteObject();
   unit->deleteObject();
}

// --- light groups ----------------------------------------------------------------------------

class TestLight : public NetObject
{
public:
   typedef NetObject Parent;
   DECLARE_CONOBJECT(TestLight);
   // Without this flag the host would not ghost the lights, and they would have no ghost index to
   // resolve to.
   TestLight() { mNetFlags |= Ghostable; }
};
// This form also registers the class for the network, which ghosting needs. The scope object below
// is not ghosted and uses the plain form.
IMPLEMENT_CO_NETOBJECT_V1(TestLight);

// Puts every ghostable object under the root group in scope.
class WholeWorldScope : public NetObject
{
public:
   // Nothing is overridden, so the scoping is what NetObject does by itself.
   typedef NetObject Parent;
   DECLARE_CONOBJECT(WholeWorldScope);
};
IMPLEMENT_CONOBJECT(WholeWorldScope);

TEST_F(SceneObjectTest, LightGroupsNameLightsAndGroupsOfLights)
{
   Wire wire;
   auto* client = new GhostingConnection;
   ASSERT_TRUE(client->registerObject());
   ASSERT_STREQ("", client->connectLocal());
   NetConnection* host = NetConnection::getLocalClientConnection();
   auto* scope = new WholeWorldScope;
   ASSERT_TRUE(scope->registerObject());
   host->setScopeObject(scope);
   // Names the class whose objects count as lights when groups are resolved. It is static and
   // therefore reset before the test ends.
   SceneObject::setLightObjectClass(TestLight::getStaticClassRep());
   // The group holds an object of another class between its two lights, so resolving has to filter
   // the members and not just list them.
   eval("new TestLight(LightA);"
        "new SimGroup(LightGroupB) { new TestLight(LightB1); new ScriptObject(NotALight);"
        "new TestLight(LightB2); };");
   // The scope object is set by now, so the first ghosting updates already find something in
   // scope.
   host->activateGhosting();
   // Starting the ghosting takes messages in both directions, hence several rounds. The clock
   // moves on each time so that both ends are due to send.
   for (U32 i = 0; i < 6; ++i)
   {
      Platform::advanceTime(200);
      wire.client.processClient();
      wire.host.processServer();
   }
   // Gives the index under which the host has ghosted the named object to the client.
   auto index = [&](const char* name)
   { return host->getGhostIndex(dynamic_cast<NetObject*>(Sim::findObject(name))); };
   // The expected lists below are built from these indices, so the lights must have been ghosted
   // by now.
   ASSERT_GE(index("LightA"), 0);
   ASSERT_GE(index("LightB1"), 0);
   ASSERT_GE(index("LightB2"), 0);

   SceneBox lit;
   struct Case
   {
      const char* names;
      // The ids follow the order of the names, and within a group the order of its members.
      // Unknown names, objects that are no lights and the empty piece after a closing semicolon
      // add nothing.
      std::vector<S32> ids;
   } cases[] = {
       {"LightA;LightGroupB", {index("LightA"), index("LightB1"), index("LightB2")}},
       {"LightA;", {index("LightA")}},
       {"NoSuchLight;LightB2", {index("LightB2")}},
       {"NotALight", {}},
       {"", {}},
   };
   for (const Case& c : cases)
   {
      // One object serves the cases in turn, so ids left over from the case before would show up
      // here.
      lit.setLightGroupName(c.names);
      lit.resolveLightGroups(host);
      std::vector<S32> ids(lit.getLightIds().begin(), lit.getLightIds().end());
      EXPECT_EQ(c.ids, ids) << c.names;
   }
   // With no light class set nothing counts as a light, so even LightA, found in the cases above,
   // gives an empty list.
   SceneObject::setLightObjectClass(nullptr);
   lit.setLightGroupName("LightA");
   lit.resolveLightGroups(host);
   EXPECT_TRUE(lit.getLightIds().empty());

   // TearDown does not know these names. Deleting the group takes its members with it.
   eval("LightA.delete(); LightGroupB.delete();");
   scope->deleteObject();
}
} // namespace
