// The host of Quarn's cosmetics service, a value of the build.
declare const __QUARN_COSMETICS_HOST__: string | undefined;

export const CosmeticsHost: string =
  typeof __QUARN_COSMETICS_HOST__ === 'string' ? __QUARN_COSMETICS_HOST__ : 'cosmetics.quarn.app';

export const CosmeticsPrivacyUrl = `https://${CosmeticsHost}/privacy`;
