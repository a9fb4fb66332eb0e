// ParticleEmitter: emission (segments and bursts), spawning, ageing and
// motion of the pool, bounds, and the quads of the render instance.
#include "game/fx/particleEmitter.h"

#include "console/console.h"
#include "game/gameProcess.h"
#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "math/mMatrix.h"
#include "math/mRandom.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns the time an owner reports into particles placed along a segment, or a count into a burst,
// then ages and moves them each frame. Both emission paths end in spawnParticle, which appends to
// the pool; removal moves the last live record into the gap, so the first liveCount entries are
// the live ones. The wait for the next particle is carried from one emitParticles call to the
// next. Deletion passes through three stages: deleteWhenEmpty, then deleteOnTick once advanceFrame
// finds no particles, then deleteObject in simulateTick.
Point3F ParticleEmitter::windVelocity(0.0f, 0.0f, 0.0f);
std::vector<GFXVertexPCT> ParticleEmitter::smVertices;
S32 ParticleEmitter::smTotalLive = 0;
S32 ParticleEmitter::smMaxLive = ParticleEmitter::DefaultMaxLive;

namespace
{
constexpr F32 DegToRad = M_PI_F / 180.0f;

// Picks the particle kind of each new particle; used for nothing else.
MRandomLCG& particleDatablockRandom()
{
   // The fixed seed and the separate generator keep these picks out of the sequence that
   // particleRandom() gives for angles and speeds. The instance is shared by all emitters.
   static MRandomLCG generator(1);
   return generator;
}

Point3F normalizedVector(Point3F v)
{
   v.normalize();
   return v;
}

Point3F rotatedAbout(const Point3F& v, const Point3F& axis, F32 radians)
{
   MatrixF rotation;
   AxisAngleF(axis, radians).toMatrix(rotation);
   Point3F out;
   rotation.mulVector(v, out);
   return out;
}
} // namespace

ParticleEmitter::ParticleEmitter()
{
   // Purely a client's object: it lives in the client's container and scene.
   mNetFlags |= IsGhost;
   for (ColorF& color : emitterColors)
      color.set(1.0f, 1.0f, 1.0f, 1.0f);
}

ParticleEmitter::~ParticleEmitter() = default;

ParticleEmitter* ParticleEmitter::create(ParticleEmitterData* data, bool joinMissionCleanup)
{
   auto* emitter = new ParticleEmitter;
   // Both settings must be in place before registration: onAdd reads the flag to find the cleanup
   // group and uses the datablock without a null check.
   emitter->joinMissionCleanup = joinMissionCleanup;
   emitter->setDataBlock(data);
   return registerOrDelete(emitter);
}

ParticleEmitterData* ParticleEmitter::getEmitterData() const
{
   return static_cast<ParticleEmitterData*>(mDataBlock);
}

bool ParticleEmitter::assignDataBlock(GameBaseData* dataBlock)
{
   // This check is what makes the static_cast in getEmitterData valid. A null datablock fails it
   // too.
   if (!dynamic_cast<ParticleEmitterData*>(dataBlock))
      return false;
   if (!Parent::assignDataBlock(dataBlock))
      return false;
   return notifyNewDataBlock();
}

// The cleanup group is looked for first, so that a refused add leaves no
// trace in the tick list.
bool ParticleEmitter::onAdd()
{
   SimGroup* cleanup = nullptr;
   if (joinMissionCleanup && !Sim::findObject("ClientMissionCleanup", cleanup))
      return false;
   if (!Parent::onAdd())
      return false;
   if (cleanup)
      cleanup->addObject(this);
   // Undoes any tick list entry made while adding; joinSceneWhenLive puts the emitter on the
   // client's list when it has particles.
   if (GameTickList* list = getTickList())
      list->removeObject(this);
   const ParticleEmitterData* data = getEmitterData();
   // A limit of 0 or less means the emitter never runs out, as both lifetime tests need a positive
   // value. With 1000 and a variance of 200 the limit lies between 800 and 1200 ms.
   lifetimeLimitMS = data->lifetimeMS;
   if (data->lifetimeVarianceMS != 0)
      lifetimeLimitMS = randomVariation(data->lifetimeMS, data->lifetimeVarianceMS, particleRandom().nextRaw());
   // The pool starts at the estimate, up to a modest size, and grows with
   // the live particles: a datablock's estimate alone reserves no more, so
   // many emitters of a host's datablocks cannot take memory they never use.
   particlePool.setSize(U32(std::clamp(data->poolSizeEstimate, 0, kInitialPoolLimit)));
   mObjBox = Box3F(-5.0f, -5.0f, -5.0f, 5.0f, 5.0f, 5.0f);
   resetWorldBox();
   return true;
}

// Particles still alive vanish with the emitter and leave the count.
void ParticleEmitter::onRemove()
{
   // Must run while liveCount still holds the number; it brings it to 0 and frees that share of
   // the common budget for other emitters.
   addLive(-liveCount);
   removeFromScene();
   Parent::onRemove();
}

void ParticleEmitter::simulateTick(const MoveRecord*)
{
   if (!deleteOnTick)
      return;
   // Emission and frame calls that still arrive return early once this is set.
   dead = true;
   deleteObject();
}

// --- emission ---------------------------------------------------------------------------------

// "$pref::video::enableparticles" switches emission off; empty means on.
bool ParticleEmitter::particlesSwitchedOff() const
{
   const char* value = Con::getVariable("$pref::video::enableparticles");
   return value && *value && !strToBool(value);
}

void ParticleEmitter::emitParticles(const Point3F& start, const Point3F& end, const Point3F& axis,
                                    const Point3F& inheritVelocity, U32 ms)
{
   // Without its datablock (deleted while the owner still feeds it) there is
   // no period to spawn at.
   const ParticleEmitterData* data = getEmitterData();
   if (!data || dead || particlesSwitchedOff() || (lifetimeLimitMS >= 1 && elapsedMS > lifetimeLimitMS))
      return;
   // Gives a vector perpendicular to the axis, about which the cone angle is tilted. Crossing with
   // Z fails for an axis close to Z, so from 0.9 on Y is used instead; the axis (0, 0, 1) then
   // yields a vector along X.
   const Point3F thetaAxis = std::fabs(axis.z) < 0.9f ? normalizedVector(mCross(axis, Point3F(0, 0, 1)))
                                                      : normalizedVector(mCross(axis, Point3F(0, 1, 0)));
   const Point3F segment = end - start;
   bool spawned = false;
   U32 current = 0;
   // The wait left by the last call outlasts this one, so only the clocks move. With a period of
   // 100 and calls of 32 ms, nextParticleMS goes 68, 36, 4, and the fourth call spawns.
   if (nextParticleMS != 0 && nextParticleMS > ms)
   {
      nextParticleMS -= ms;
      internalClockMS += ms;
      current = ms;
   }
   else if (nextParticleMS != 0)
   {
      // The clock advances before the spawn because spawnParticle derives phi from it. In the
      // example above the particle appears at 4/32 of the segment. The division is sound: ms is at
      // least nextParticleMS, which is not 0 here.
      internalClockMS += nextParticleMS;
      spawnParticle(start + segment * (F32(nextParticleMS) / F32(ms)), axis, inheritVelocity, thetaAxis);
      spawned = true;
      current = nextParticleMS;
      nextParticleMS = 0;
   }
   // Spends the rest of the call period by period. With nothing pending, a period of 10 and 32 ms,
   // particles appear at 10/32, 20/32 and 30/32 of the segment, and 40 - 32 = 8 ms is left for the
   // next call.
   while (current < ms)
   {
      S32 next = data->ejectionPeriodMS;
      if (data->periodVarianceMS != 0)
         next = randomVariation(next, data->periodVarianceMS, particleRandom().nextRaw());
      // A period the variance brings to 0 or below would never end the step.
      const U32 step = U32(std::max(1, next));
      if (current + step > ms)
      {
         nextParticleMS = current + step - ms;
         internalClockMS += ms - current;
         break;
      }
      internalClockMS += step;
      current += step;
      spawnParticle(start + segment * (F32(current) / F32(ms)), axis, inheritVelocity, thetaAxis);
      spawned = true;
   }
   if (spawned)
      fitBoundsToParticles();
   joinSceneWhenLive();
   // Stored even when no particle was due, so the next emitFromLastPosition continues from here
   // without a gap in the trail.
   lastPosition = end;
   hasLastPosition = true;
}

void ParticleEmitter::emitFromLastPosition(const Point3F& point, bool useLastPosition,
                                           const Point3F& axis, const Point3F& inheritVelocity, U32 ms)
{
   if (dead || particlesSwitchedOff())
      return;
   // Running out of lifetime only stops emission; the particles already alive finish their own
   // lives before the emitter goes.
   if (lifetimeOver())
   {
      deleteWhenEmpty = true;
      return;
   }
   // Without a stored position the segment has no length, and every particle of this call starts
   // at the point.
   const Point3F& start = useLastPosition && hasLastPosition ? lastPosition : point;
   emitParticles(start, point, axis, inheritVelocity, ms);
}

void ParticleEmitter::emitBurst(const Point3F& center, const Point3F& normal, F32 radius,
                                const Point3F& inheritVelocity, S32 count)
{
   if (dead || particlesSwitchedOff() || lifetimeOver())
      return;
   const bool zeroNormal =
      std::fabs(normal.x) <= 0.01f && std::fabs(normal.y) <= 0.01f && std::fabs(normal.z) <= 0.01f;
   // Builds a frame around the normal, with up standing in for a normal near zero. The points then
   // spread by radius to both sides along x and y, but only forward along z, so a burst on a
   // surface stays on its outer side.
   const Point3F z = zeroNormal ? Point3F(0, 0, 1) : normal;
   const Point3F y = std::fabs(z.z) < 0.98f ? normalizedVector(mCross(z, Point3F(0, 0, 1)))
                                            : normalizedVector(mCross(z, Point3F(0, 1, 0)));
   const Point3F x = normalizedVector(mCross(z, y));
   // Points beyond the budget would only be drawn and thrown away.
   count = std::min(count, std::max(0, smMaxLive - smTotalLive));
   MRandomLCG& random = particleRandom();
   for (S32 i = 0; i < count; ++i)
   {
      // Drawn in separate statements to fix the order of the random sequence; inside one
      // expression the order of evaluation would be open.
      const F32 u1 = random.nextUnit();
      const F32 u2 = random.nextUnit();
      const F32 u3 = random.nextUnit();
      const Point3F p = x * (radius * (1.0f - 2.0f * u1)) + y * (radius * (1.0f - 2.0f * u2)) +
                        z * (radius * u3);
      // The offset's direction serves as the ejection axis, so particles head away from the
      // centre, tilted about z by the datablock's theta range.
      spawnParticle(center + p, normalizedVector(p), inheritVelocity, z);
   }
   mObjBox = Box3F(center - Point3F(radius, radius, radius), center + Point3F(radius, radius, radius));
   resetWorldBox();
   joinSceneWhenLive();
   // A later emitFromLastPosition must not draw a trail from where the emitter was before the
   // burst.
   hasLastPosition = false;
}

// Shows only if the datablock sets useEmitterSizes, and then reaches live particles too at their
// next key interpolation. setColors works the same way with useEmitterColors.
void ParticleEmitter::setSizes(const F32 sizes[4])
{
   std::copy(sizes, sizes + 4, emitterSizes);
}

void ParticleEmitter::setColors(const ColorF colors[4])
{
   std::copy(colors, colors + 4, emitterColors);
}

// Once particles exist the emitter is drawn and advanced by the client.
void ParticleEmitter::joinSceneWhenLive()
{
   // Being in a container marks an emitter that has already joined, so repeated calls add it once.
   if (liveCount == 0 || getContainer())
      return;
   addToScene();
   getClientTickList().addObject(this);
}

// --- particles --------------------------------------------------------------------------------

void ParticleEmitter::spawnParticle(const Point3F& position, const Point3F& axis,
                                    const Point3F& inheritVelocity, const Point3F& thetaAxis)
{
   ParticleEmitterData* data = getEmitterData();
   if (!data || data->particleDataBlocks.empty() || liveCount >= MaxParticles ||
       smTotalLive >= smMaxLive)
      return;
   // Counted first, as the new record's index is liveCount - 1. A path that gives up after this
   // point must take the count back.
   addLive(1);
   if (U32(liveCount) > particlePool.size())
   {
      // The storage at least doubles when it fills, so that a large burst
      // copies the pool a few times and not once per 16 particles.
      const U32 size = particlePool.size(), capacity = particlePool.capacity();
      // With size and capacity both 512, 528 records do not fit, so 1024 are reserved while the
      // size grows by 16 only.
      if (size + 16 > capacity)
         particlePool.reserve(std::max(size + 16, std::min(capacity * 2, U32(MaxParticles))));
      particlePool.increment(16);
   }
   // The index buffer is shared through the datablock and must cover the largest emitter using it.
   // The 16 spare particles keep a growing emitter from rebuilding it at every spawn.
   if (liveCount > data->poolSizeEstimate)
      data->buildIndexBuffer(liveCount + 16);
   Particle& particle = particlePool[U32(liveCount - 1)];

   MRandomLCG& random = particleRandom();
   const F32 theta = data->thetaMin + random.nextUnit() * (data->thetaMax - data->thetaMin);
   // The reference part sweeps with the emitter's clock: 90 degrees per second at 2000 ms gives
   // 180, plus a random share of phiVariance.
   const F32 phi = F32(internalClockMS) / 1000.0f * data->phiReferenceVel +
                   random.nextUnit() * data->phiVariance;
   // The tilt must come before the turn about the axis. The other way round, the turn would leave
   // the axis unchanged and phi would have no effect.
   Point3F direction = rotatedAbout(axis, thetaAxis, theta * DegToRad);
   direction = rotatedAbout(direction, axis, phi * DegToRad);
   // The random factor runs from -1 to 1, so a velocity of 2 with a variance of 1 gives speeds
   // from 1 to 3 at scale 1.
   const F32 speed = data->ejectionVelocity * scaleFactor +
                     (2.0f * random.nextUnit() - 1.0f) * data->velocityVariance * scaleFactor;

   particle.position = position + direction * (data->ejectionOffset * scaleFactor);
   particle.velocity = direction * speed;
   particle.ejectionDirection = direction;
   // The slot may hold a removed particle's values, so age and acceleration are reset here. Age
   // also has to be 0 before updateKeys reads it.
   particle.acceleration.set(0.0f, 0.0f, 0.0f);
   particle.ageMS = 0;

   const U32 kinds = data->particleDataBlocks.size();
   const F32 v = particleDatablockRandom().nextUnit();
   // Maps the random value to an index: 0.5 with 3 kinds gives ceil(1.5) - 1 = 1. A value of
   // exactly 0 would give -1, which the clamp lifts to 0.
   const U32 pick = U32(std::clamp(S32(std::ceil(v * F32(kinds))) - 1, 0, S32(kinds) - 1));
   ParticleData* kind = data->particleDataBlocks[pick];
   if (!kind)
   {
      // Its datablock was deleted: the particle is not made.
      addLive(-1);
      return;
   }
   // The particle keeps a bare pointer to its kind, so the watch is what gets it removed before
   // that pointer dangles.
   watchKind(kind);
   kind->initParticle(&particle, inheritVelocity);
   // Comes last, since it needs the datablock and lifetime to be filled in; it gives the particle
   // a colour and size before its first frame.
   updateKeys(&particle);
}

// The last live particle moves into the gap, so the live ones stay first.
void ParticleEmitter::removeParticle(S32 index)
{
   // With 5 live, removing index 1 copies record 4 there. A loop that removes must look at the
   // same index again, and references into the pool may now show another particle.
   particlePool[U32(index)] = particlePool[U32(liveCount - 1)];
   addLive(-1);
}

void ParticleEmitter::addLive(S32 delta)
{
   liveCount += delta;
   smTotalLive += delta;
   ParticleCounter::add(delta);
}

void ParticleEmitter::watchKind(ParticleData* kind)
{
   for (const WatchedKind& watched : watchedKinds)
      if (watched.kind == kind)
         return;
   // Both pointers are taken while the kind is whole, so its deletion needs no cast, only
   // comparisons.
   watchedKinds.push_back({kind, kind});
   deleteNotify(kind);
}

void ParticleEmitter::onObjectDeleted(SimObject* object)
{
   for (U32 w = 0; w < watchedKinds.size(); ++w)
   {
      if (watchedKinds[w].object != object)
         continue;
      // Copied out before the erase, which gives the entry's place to another. The pointer is
      // compared but never followed, as the object is being deleted.
      const ParticleData* kind = watchedKinds[w].kind;
      watchedKinds.erase_fast(w);
      for (S32 i = 0; i < liveCount;)
      {
         if (particlePool[U32(i)].datablock == kind)
            removeParticle(i); // the moved particle is looked at next
         else
            ++i;
      }
      break;
   }
   Parent::onObjectDeleted(object);
}

void ParticleEmitter::advanceFrame(F32 seconds)
{
   if (seconds < 0.00001f || dead)
      return;
   // A stall counts as half a second at most, so a 2 s frame ages particles by 500 ms. The
   // fraction is dropped: 16.7 ms counts as 16.
   const U32 ms = U32(std::min(seconds, 0.5f) * 1000.0f);
   elapsedMS += S32(ms);
   if (ms == 0)
      return;
   // Ageing comes before motion, so expired particles are not moved. One whose age equals its
   // lifetime still lives for this frame.
   for (S32 i = 0; i < liveCount;)
   {
      Particle& particle = particlePool[U32(i)];
      particle.ageMS += ms;
      if (particle.ageMS > particle.lifetimeMS)
         removeParticle(i); // the moved particle is aged at i next
      else
         ++i;
   }
   if (liveCount == 0)
   {
      // Only marks the emitter; deleting it here would destroy the object inside its own frame
      // update.
      if (deleteWhenEmpty)
         deleteOnTick = true;
      return;
   }
   stepParticles(ms);
}

void ParticleEmitter::stepParticles(U32 ms)
{
   const F32 t = F32(ms) * 0.001f;
   const Point3F gravity(0.0f, 0.0f, -9.81f);
   const KeySource keys = keySource();
   // A plain pointer is enough because nothing in the loop adds or removes particles, so the pool
   // cannot move.
   Particle* particle = particlePool.address();
   for (S32 i = 0; i < liveCount; ++i, ++particle)
   {
      const ParticleData* data = particle->datablock;
      const Point3F a = particle->acceleration - particle->velocity * data->dragCoefficient -
                        windVelocity * data->windCoefficient + gravity * data->gravityCoefficient;
      // Velocity changes first and the position uses the new value. From rest with a
      // gravityCoefficient of 1, a 100 ms step gives -0.981 and a drop of 0.0981.
      particle->velocity += a * t;
      particle->position += particle->velocity * t;
      interpolateKeys(particle, keys);
   }
}

// Whose keys a particle follows: the emitter's own when its datablock says
// so, else (null here) the particle datablock's.
ParticleEmitter::KeySource ParticleEmitter::keySource() const
{
   const ParticleEmitterData* data = getEmitterData();
   return {data && data->useEmitterColors ? emitterColors : nullptr,
           data && data->useEmitterSizes ? emitterSizes : nullptr};
}

void ParticleEmitter::updateKeys(Particle* particle) const
{
   interpolateKeys(particle, keySource());
}

// Equal key times around the age give weight 0 (the earlier key), not 0/0.
void ParticleEmitter::interpolateKeys(Particle* particle, const KeySource& keys)
{
   const ParticleData* data = particle->datablock;
   const F32 f = F32(particle->ageMS) / F32(std::max<U32>(1, particle->lifetimeMS));
   // Finds the first key at or after the age. With times 0, 0.5, 1 and an age of 250 in 1000 ms, f
   // is 0.25, i is 1 and w is 0.5, halfway between keys 0 and 1.
   U32 i = 1;
   while (i < ParticleData::NumKeys && data->times[i] < f)
      ++i;
   // Past the last key the particle keeps the colour and size it already has.
   if (i == ParticleData::NumKeys)
      return;
   const F32 span = data->times[i] - data->times[i - 1];
   const F32 w = span > 0.0f ? (f - data->times[i - 1]) / span : 0.0f;
   // Only colours and sizes can come from the emitter; the key times are the particle datablock's
   // in either case.
   const ColorF* colors = keys.colors ? keys.colors : data->colors;
   const F32* sizes = keys.sizes ? keys.sizes : data->sizes;
   const ColorF& a = colors[i - 1];
   const ColorF& b = colors[i];
   particle->color.set(a.red + (b.red - a.red) * w, a.green + (b.green - a.green) * w,
                       a.blue + (b.blue - a.blue) * w, a.alpha + (b.alpha - a.alpha) * w);
   particle->size = sizes[i - 1] + (sizes[i] - sizes[i - 1]) * w;
}

void ParticleEmitter::fitBoundsToParticles()
{
   if (liveCount == 0)
      return;
   // The first particle seeds both corners, hence the return for an empty pool. Only positions
   // count, not particle sizes.
   const Particle* particle = particlePool.address();
   Point3F low = particle->position, high = particle->position;
   for (S32 i = 1; i < liveCount; ++i)
   {
      const Point3F& p = particle[i].position;
      low.set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
      high.set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
   }
   mObjBox = Box3F(low, high);
   setTransform(getTransform());
}

ColorF ParticleEmitter::averageColor() const
{
   const S32 n = std::min(liveCount, S32(particlePool.size()) - 1);
   ColorF sum(0.0f, 0.0f, 0.0f, 1.0f);
   // With nothing to average the result is opaque black.
   if (n <= 0)
      return sum;
   for (S32 i = 0; i < n; ++i)
   {
      const ColorF& c = particlePool[U32(i)].color;
      sum.set(sum.red + c.red, sum.green + c.green, sum.blue + c.blue, sum.alpha + c.alpha);
   }
   const F32 scale = 1.0f / F32(n);
   sum.set(sum.red * scale, sum.green * scale, sum.blue * scale, sum.alpha * scale);
   return sum;
}
