export { classNames } from './classNames';
export { renderIcon, type IconLike } from './icon';
export { Button, type ButtonProps, type ButtonVariant, type ButtonSize } from './Button';
export { IconButton, type IconButtonProps } from './IconButton';
export { ProgressBar, type ProgressBarProps } from './ProgressBar';
export { ProgressRing, type ProgressRingProps } from './ProgressRing';
export { Spinner } from './Spinner';
export { Skeleton, type SkeletonProps } from './Skeleton';
export { EmptyState, type EmptyStateProps } from './EmptyState';
export { Notice, type NoticeProps, type NoticeTone } from './Notice';
export { Tabs, type TabItem, type TabsProps } from './Tabs';
export { Modal, type ModalProps } from './Modal';
export { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';
export { Popover, anchorElement, type PopoverProps, type PopoverAnchor } from './Popover';
export { placePopover, type Placement, type AnchorRect } from './placement';
export { Menu, type MenuItem, type MenuProps, type MenuTriggerProps } from './Menu';
export { Toggle, type ToggleProps } from './Toggle';
export { Slider, sliderPercent, type SliderProps } from './Slider';
export { Segmented, type SegmentedOption, type SegmentedProps } from './Segmented';
export { TextField, type TextFieldProps } from './TextField';
export { SearchField, type SearchFieldProps } from './SearchField';
export { Select, type SelectOption, type SelectProps } from './Select';
export { Field, type FieldProps } from './Field';
export { ToastViewport } from './ToastViewport';
export { InstanceIcon, type InstanceIconProps } from './InstanceIcon';
export {
  InstanceIconSet,
  instanceIconKeys,
  instanceIconFor,
  type InstanceIconKey,
  type InstanceIconDef,
} from './instanceIcons';
export { BrandMark } from './BrandMark';
export { PlayerHead, type PlayerHeadProps } from './PlayerHead';
export { SkinFigure, type SkinFigureProps } from './SkinFigure';
export { skinFigureBlits, type SkinBlit } from './skinLayout';
export { horizontalWheelScroll } from './horizontalWheelScroll';
export {
  appVersion,
  openFileDialog,
  saveFileDialog,
  type FileFilter,
  type OpenDialogOptions,
  type SaveDialogOptions,
} from './shellHelpers';
export { useAppVersion } from './useAppVersion';
export { useReply, type Reply, type ReplyHandlers } from './useReply';
export { useSameList } from './useSameList';
export { OutsideImage, type OutsideImageProps } from './OutsideImage';
