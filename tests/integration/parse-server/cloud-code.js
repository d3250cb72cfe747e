// Cloud code for the game's class MyData. Every copy of the game carries the
// same REST key, so the key alone cannot tell devices apart; what a device
// presents is its advertising id. With these rules a request reaches only
// the objects of the adid it names: no listing, no fetching by object id,
// no query by pattern, negation or any other field, and an update only of
// an object that already holds the adid the update carries. Creating stays
// as the schema has it (adid required). The master key (the operator's,
// never on a device) is not bound by these rules.
'use strict';

const forbidden = message => new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, message);

Parse.Cloud.beforeFind('MyData', request => {
  if (request.master) return;
  if (request.isGet) throw forbidden('MyData: objects are found by their adid, not fetched by object id');
  const where = request.query.toJSON().where || {};
  if (Object.keys(where).length !== 1 || typeof where.adid !== 'string' || where.adid === '')
    throw forbidden('MyData: a query names exactly one adid, by equality, and nothing else');
});

Parse.Cloud.beforeSave('MyData', request => {
  if (request.master || !request.original) return;
  // The update must carry the adid itself: one that left it out would pass
  // on the stored value.
  if (!request.object.dirtyKeys().includes('adid') || request.original.get('adid') !== request.object.get('adid'))
    throw forbidden('MyData: an object is written only with the adid it holds');
});
