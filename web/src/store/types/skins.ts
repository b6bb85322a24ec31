// Saved skins, the player's profile with its capes, and player names.

export type {
  SkinView,
  ProfileCapeView,
  ProfileView,
  FoundSkin,
  NameChangeInfo,
  NameCheckEntry,
  NameCheckResult,
} from './generated';
