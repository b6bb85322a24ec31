// Signed-in Microsoft accounts and the device-code sign-in.

export type {
  Account,
  SignInStart,
} from './generated';
